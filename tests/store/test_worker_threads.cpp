// Worker threads inside one engine call: every task runs, the error a
// sequential run would meet first is the one the caller gets, and a failing
// progress report stops them all.

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "worker_threads.h"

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
