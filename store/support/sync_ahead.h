#pragma once
// Flushes files to the disk every few milliseconds while they are being
// written, on a thread of its own. An output is flushed before it is placed,
// and on a disk with a write cache of its own (a virtual machine's, a RAID
// card's) that flush costs as much as all the data written since the last
// one: flushed as it grows, the output's last flush waits only for its last
// few megabytes, and the flushing meets the writing's CPU work instead of
// following it.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "file_system.h"

namespace store {

class SyncAhead {
 public:
  // The first flush comes at once, and comes even when finish() is called
  // before it; then one each `every` until finish().
  explicit SyncAhead(std::vector<fs::File*> files,
                     std::chrono::milliseconds every = std::chrono::milliseconds(20));
  SyncAhead(const SyncAhead&) = delete;
  SyncAhead& operator=(const SyncAhead&) = delete;
  // Stops without a word: for a write that already failed.
  ~SyncAhead();

  // Stops, then throws the first failure a flush met, naming its file. The
  // system reports a failed write to one flush only, so the flush that ends
  // the output might not hear of it again.
  void finish();

 private:
  void stop() noexcept;
  void run();

  std::vector<fs::File*> files_;
  std::chrono::milliseconds every_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once everything it uses is made
};

}  // namespace store
