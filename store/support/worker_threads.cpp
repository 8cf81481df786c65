#include "worker_threads.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace store {
namespace {

constexpr std::size_t kMostWorkers = 8;  // beyond this the single writer of a file gains nothing

// Joins its threads in any case, so no thread outlives the call.
class Joiner {
 public:
  explicit Joiner(std::vector<std::thread>& threads) : threads_(threads) {}
  ~Joiner() {
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  std::vector<std::thread>& threads_;
};

}  // namespace

std::size_t workersFor(std::int64_t items, std::int64_t leastEach) {
  std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::int64_t byWork = leastEach > 0 ? items / leastEach : 1;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(
      byWork, 1, static_cast<std::int64_t>(std::min(cores, kMostWorkers))));
}

void runTasks(const std::vector<Task>& tasks, const std::function<void()>& poll, std::chrono::milliseconds pollEvery) {
  std::atomic<std::size_t> limit{tasks.size()};
  auto stopFrom = [&limit](std::size_t index) {
    std::size_t current = limit.load();
    while (index < current && !limit.compare_exchange_weak(current, index)) {
    }
  };
  std::vector<std::exception_ptr> failures(tasks.size());
  std::mutex mutex;
  std::condition_variable done;
  std::size_t running = tasks.size();
  std::exception_ptr pollFailure;
  {
    std::vector<std::thread> threads;
    Joiner joiner(threads);
    threads.reserve(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      threads.emplace_back([&, i] {
        try {
          tasks[i](StopSignal(limit, i));
        } catch (...) {
          failures[i] = std::current_exception();
          stopFrom(i + 1);
        }
        std::lock_guard lock(mutex);
        --running;
        done.notify_one();
      });
    }
    std::unique_lock lock(mutex);
    while (running > 0) {
      done.wait_for(lock, pollEvery);
      if (running == 0 || pollFailure || !poll) continue;
      lock.unlock();
      try {
        poll();
      } catch (...) {
        pollFailure = std::current_exception();
        stopFrom(0);
      }
      lock.lock();
    }
  }
  if (pollFailure) std::rethrow_exception(pollFailure);
  for (auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace store
