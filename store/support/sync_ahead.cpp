#include "support/sync_ahead.h"

namespace store {

SyncAhead::SyncAhead(std::vector<fs::File*> files, std::chrono::milliseconds every)
    : files_(std::move(files)), every_(every), thread_([this] { run(); }) {}

SyncAhead::~SyncAhead() { stop(); }

void SyncAhead::stop() noexcept {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SyncAhead::finish() {
  stop();
  if (failure_) std::rethrow_exception(failure_);
}

// The first flush comes even when finish() came first, so every output is
// flushed early at least once and the same way, however fast it was written.
void SyncAhead::run() {
  std::unique_lock lock(mutex_);
  do {
    lock.unlock();
    try {
      for (fs::File* file : files_) file->syncData();
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      return;
    }
    lock.lock();
  } while (!wake_.wait_for(lock, every_, [this] { return stopping_; }));
}

}  // namespace store
