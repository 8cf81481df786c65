// Worker threads inside one engine call: every task runs, the error a
// sequential run would meet first is the one the caller gets, and a failing
// progress report stops them all.

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "support/worker_threads.h"

using store::runTasks;
using store::StopSignal;
using store::Task;

namespace {

// Waits until told to stop, or gives up after a while and says so.
bool waitForStop(const StopSignal& stop) {
  for (int i = 0; i < 2000; ++i) {
    if (stop.requested()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

TEST(WorkerThreads, TheEarliestFailureWinsAndEarlierTasksFinish) {
  std::atomic<int> finished{0};
  std::atomic<bool> laterStopped{false};
  std::vector<Task> tasks{
      [&](const StopSignal& stop) {  // before the failures: must not be stopped
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!stop.requested()) ++finished;
      },
      [](const StopSignal&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        throw std::runtime_error("task 1");
      },
      [](const StopSignal&) { throw std::runtime_error("task 2"); },
      [&](const StopSignal& stop) { laterStopped = waitForStop(stop); },
  };
  try {
    runTasks(tasks, nullptr, std::chrono::milliseconds(5));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task 1");
  }
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(laterStopped);
}

TEST(WorkerThreads, AFailingPollStopsEveryTask) {
  std::atomic<int> stopped{0};
  std::vector<Task> tasks(3, [&](const StopSignal& stop) { stopped += waitForStop(stop) ? 1 : 0; });
  EXPECT_THROW(runTasks(tasks, [] { throw std::logic_error("interrupted"); }, std::chrono::milliseconds(5)),
               std::logic_error);
  EXPECT_EQ(stopped, 3);

  int polls = 0;
  runTasks({[](const StopSignal&) { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }},
           [&] { ++polls; }, std::chrono::milliseconds(5));
  EXPECT_GT(polls, 0);
}

TEST(WorkerThreads, ManyTasksOnFewThreadsRunEachOnceAndTheEarliestFailureWins) {
  constexpr int kTasks = 12;
  std::atomic<int> running{0}, most{0}, ran{0};
  std::vector<Task> tasks;
  for (int i = 0; i < kTasks; ++i) {
    tasks.emplace_back([&, i](const StopSignal&) {
      const int now = ++running;
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++ran;
      --running;
      if (i == 9 || i == 10) throw std::runtime_error("task " + std::to_string(i));
    });
  }
  try {
    store::runTasksOn(3, tasks, nullptr, std::chrono::milliseconds(1));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task 9");
  }
  EXPECT_LE(most.load(), 3);
  EXPECT_GE(ran.load(), 10);  // every task before the first failure, and that one

  ran = 0;
  tasks.resize(5);
  for (auto& task : tasks) task = [&](const StopSignal&) { ++ran; };
  store::runTasksOn(2, tasks, nullptr);
  EXPECT_EQ(ran.load(), 5);
}

#if defined(__linux__)
// A process bound to one CPU (taskset, a container's limit) gets one worker,
// however many the machine has.
TEST(WorkerThreads, TheAffinityMaskBoundsTheWorkers) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::size_t cores = store::usableCores();
  const std::size_t workers = store::workersFor(1'000'000'000, 1);
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(cores, 1u);
  EXPECT_EQ(workers, 1u);
}
#endif
