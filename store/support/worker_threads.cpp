/*
 * Runs a list of tasks on a bounded number of threads while the calling thread polls and waits.
 * The threads draw task indexes from a shared counter, and a limit that only falls marks the index
 * from which tasks are no longer wanted. Failures are kept per task and thrown again on the
 * calling thread once the threads have been joined.
 */
#include "support/worker_threads.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "support/scratch_pool.h"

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

std::size_t usableCores() noexcept {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  // hardware_concurrency may return 0 when the count is not known.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t workersFor(std::int64_t items, std::int64_t leastEach) {
  const std::size_t cores = usableCores();
  // With leastEach 300, 1000 items give 3 workers if there are that many cores; 100 items give 0,
  // which the clamp raises to 1.
  std::int64_t byWork = leastEach > 0 ? items / leastEach : 1;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(
      byWork, 1, static_cast<std::int64_t>(std::min(cores, kMostWorkers))));
}

void runTasksOn(std::size_t threadCount, const std::vector<Task>& tasks, const std::function<void()>& poll,
                std::chrono::milliseconds pollEvery) {
  threadCount = std::clamp<std::size_t>(threadCount, 1, std::max<std::size_t>(tasks.size(), 1));
  std::atomic<std::size_t> limit{tasks.size()};
  auto stopFrom = [&limit](std::size_t index) {
    std::size_t current = limit.load();
    // A failed exchange reloads current, so the loop ends as soon as another thread has set the
    // limit as low or lower.
    while (index < current && !limit.compare_exchange_weak(current, index)) {
    }
  };
  std::vector<std::exception_ptr> failures(tasks.size());
  std::atomic<std::size_t> nextTask{0};
  const bool threadEach = threadCount >= tasks.size();  // then every task starts, as runTasks promises
  std::mutex mutex;
  std::condition_variable done;
  std::size_t running = threadCount;
  std::exception_ptr pollFailure;
  {
    std::vector<std::thread> threads;
    // Declared after threads and so destroyed before it: the joining has to come first, since
    // destroying a joinable std::thread ends the program.
    Joiner joiner(threads);
    threads.reserve(threadCount);
    for (std::size_t t = 0; t < threadCount; ++t) {
      threads.emplace_back([&] {
        // The tasks this thread runs one after another share their large buffers.
        ScratchPool scratch;
        for (std::size_t i = nextTask++; i < tasks.size(); i = nextTask++) {
          if (!threadEach && i >= limit.load()) break;
          try {
            tasks[i](StopSignal(limit, i));
          } catch (...) {
            failures[i] = std::current_exception();
            // Tasks up to i stay wanted, so an earlier one can still fail, and its failure is then
            // the one thrown at the end.
            stopFrom(i + 1);
          }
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
      // A worker needs the mutex to count itself out, so poll runs without it.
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

void runTasks(const std::vector<Task>& tasks, const std::function<void()>& poll, std::chrono::milliseconds pollEvery) {
  runTasksOn(tasks.size(), tasks, poll, pollEvery);
}

}  // namespace store
