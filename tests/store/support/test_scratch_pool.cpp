// The large buffers a worker thread's parts take in turn from its pool.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "support/scratch_pool.h"
#include "support/worker_threads.h"

using store::StopSignal;
using store::Task;

// The parts one worker runs in turn take their large buffers from the
// worker's pool: the block a part gave back is the next part's, a part
// needing two gets a second of its own, and a smaller need takes a kept block.
TEST(WorkerThreads, TasksOnOneThreadReuseTheirBuffers) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<const void*> seen(4);
  std::vector<Task> tasks{
      [&](const StopSignal&) { seen[0] = store::ScratchBuffer::forFileReads(kBlock).as<char>(); },
      [&](const StopSignal&) {
        store::ScratchBuffer first(kBlock), second(kBlock);
        seen[1] = first.as<char>();
        seen[2] = second.as<char>();
      },
      [&](const StopSignal&) {
        store::ScratchBuffer smaller(kBlock / 2);
        seen[3] = smaller.as<char>();
      },
  };
  store::runTasksOn(1, tasks, [] {});
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_NE(seen[2], seen[0]);
  EXPECT_TRUE(seen[3] == seen[1] || seen[3] == seen[2]);
}
