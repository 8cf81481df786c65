#pragma once
// Runs a few tasks of one engine call on threads of their own while the
// calling thread waits and reports progress. The call still blocks until all
// of its work is done, and every exception reaches the caller.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace store {

// The CPUs this process may run on (its affinity mask, so a `taskset` or a
// container's limit counts), at least 1.
std::size_t usableCores() noexcept;

// The number of worker threads worth starting for `items` units of work of
// which each thread should get at least `leastEach`: 1 when the work is small.
std::size_t workersFor(std::int64_t items, std::int64_t leastEach);

// Tells a task that its work is no longer wanted; it should then return soon.
class StopSignal {
 public:
  StopSignal(const std::atomic<std::size_t>& limit, std::size_t index) : limit_(limit), index_(index) {}
  bool requested() const noexcept { return index_ >= limit_.load(std::memory_order_relaxed); }

 private:
  const std::atomic<std::size_t>& limit_;  // tasks from this index on should stop
  std::size_t index_;
};

// Thrown by a task's work that was told to stop and gave up midway (a
// reader inside a long record): the call that ran the tasks rethrows the
// failure that asked for the stop, never this.
class Stopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stopped"; }
};

// Records (or rows) a task works through between looks at its stop signal
// and at the counters its progress is read from: a few milliseconds of work.
inline constexpr std::int64_t kRecordsBetweenLooks = 4096;

using Task = std::function<void(const StopSignal& stop)>;

// Runs every task on a thread of its own and calls poll() on the calling
// thread now and then until they are all done. Tasks are parts of one
// sequence: when task k throws, the tasks after it are told to stop, the ones
// before it carry on, and the error of the lowest failed task is rethrown, the
// one a sequential run would have met first. When poll() throws, all stop and
// its exception is rethrown.
void runTasks(const std::vector<Task>& tasks, const std::function<void()>& poll,
              std::chrono::milliseconds pollEvery = std::chrono::milliseconds(100));

// The same on at most `threads` threads, each taking the next task not yet
// started: for many more parts than cores. A task told to stop before it
// started is not started.
void runTasksOn(std::size_t threads, const std::vector<Task>& tasks, const std::function<void()>& poll,
                std::chrono::milliseconds pollEvery = std::chrono::milliseconds(100));

}  // namespace store
