#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/parallel.h"

namespace {

// Allocations on a thread that sets `failAfter` fail once that many more have been made.
thread_local long failAfter = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (failAfter >= 0 && failAfter-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
// The replacements pair malloc with free; GCC sees only a free of what `new` returned.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

TEST(ThreadCount, PositiveIntegersOnlyElseTheCores) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  struct Case {
    const char* setting;
    unsigned expected;
  };
  const std::vector<Case> cases = {{"1", 1},
                                   {"7", 7},
                                   {"0015", 15},
                                   {"1024", MAX_THREADS},
                                   {"1025", MAX_THREADS},
                                   {"99999999999999999999", MAX_THREADS},
                                   {"0", cores},
                                   {"", cores},
                                   {"-2", cores},
                                   {"+4", cores},
                                   {" 4", cores},
                                   {"4 ", cores},
                                   {"4x", cores},
                                   {"four", cores},
                                   {"2.5", cores}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("PARENTAGE_THREADS=\"") + c.setting + "\"");
    EXPECT_EQ(threadCountFrom(c.setting), c.expected);
  }
  EXPECT_EQ(threadCountFrom(nullptr), cores);
}

// Every split covers its items once, in order, with at least one thread however few were asked.
TEST(BlockSplit, CoversEveryItemWithAtLeastOneThread) {
  struct Case {
    std::size_t items;
    unsigned threads;
    std::size_t perThread;
    unsigned workers;
    std::size_t blocks;
  };
  const Case cases[] = {
      {100, 0, 16, 1, 16}, {100, 4, 16, 4, 64}, {10, 4, 16, 4, 10},
      {0, 4, 16, 4, 0},    {7, 3, 0, 3, 3},     {1000000007, 15, 16, 15, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.threads) + " threads");
    const BlockSplit split(c.items, c.threads, c.perThread);
    EXPECT_EQ(split.threads, c.workers);
    EXPECT_EQ(split.blocks, c.blocks);
    if (split.blocks == 0) continue;
    EXPECT_EQ(split.first(0), 0u);
    EXPECT_EQ(split.first(split.blocks), c.items);
    for (std::size_t b = 0; b < split.blocks; ++b) EXPECT_LT(split.first(b), split.first(b + 1));
  }
}

// Every block produced once, consumed once and in order, never more than `window` blocks
// ahead of the writing, for thread counts below, at and above the block count.
TEST(InBlocks, ConsumesEveryBlockInOrderWithinTheWindow) {
  for (unsigned threads : {1u, 2u, 3u, 7u, 40u}) {
    for (std::size_t blocks : {0u, 1u, 2u, 5u, 200u}) {
      for (std::size_t window : {1u, 3u, 1000u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(blocks) +
                     " blocks, window " + std::to_string(window));
        std::vector<std::atomic<int>> produced(blocks);
        std::vector<std::size_t> consumed;
        std::atomic<std::size_t> consumedCount{0};
        std::atomic<std::size_t> aheadMost{0};
        std::atomic<bool> workerOutOfRange{false};
        inBlocks(
            blocks, threads, window,
            [&](std::size_t block, unsigned worker) {
              if (worker >= threads) workerOutOfRange = true;
              ++produced[block];
              const std::size_t ahead = block - consumedCount.load();
              std::size_t most = aheadMost.load();
              while (ahead > most && !aheadMost.compare_exchange_weak(most, ahead)) {
              }
            },
            [&](std::size_t block) {
              EXPECT_EQ(produced[block].load(), 1);
              consumed.push_back(block);
              ++consumedCount;
            });
        ASSERT_EQ(consumed.size(), blocks);
        for (std::size_t b = 0; b < blocks; ++b) {
          EXPECT_EQ(consumed[b], b);
          EXPECT_EQ(produced[b].load(), 1);
        }
        EXPECT_LT(aheadMost.load(), std::max<std::size_t>(window, 1));
        EXPECT_FALSE(workerOutOfRange.load());
      }
    }
  }
}

// Work really runs on several threads when asked, each with its own worker number.
TEST(InBlocks, SpreadsBlocksOverWorkers) {
  std::mutex lock;
  std::vector<unsigned> workers;
  std::atomic<int> inside{0};
  std::atomic<int> overlap{0};
  inBlocks(64, 4, [&](std::size_t, unsigned worker) {
    if (++inside > 1) ++overlap;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --inside;
    const std::lock_guard<std::mutex> hold(lock);
    workers.push_back(worker);
  });
  EXPECT_EQ(workers.size(), 64u);
  EXPECT_GT(overlap.load(), 0);
  for (unsigned w : workers) EXPECT_LT(w, 4u);
}

// An exception in a worker or in the writing stops the handing out of blocks and reaches the
// caller once every thread has stopped, as bad_alloc must for the run to report it.
TEST(InBlocks, ExceptionReachesTheCaller) {
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    std::atomic<int> after{0};
    EXPECT_THROW(inBlocks(
                     1000, threads, 4,
                     [&](std::size_t block, unsigned) {
                       if (block == 10) throw std::bad_alloc();
                       if (block > 40) ++after;
                     },
                     [](std::size_t) {}),
                 std::bad_alloc);
    EXPECT_EQ(after.load(), 0);  // the window keeps the others near block 10
    EXPECT_THROW(inBlocks(
                     100, threads, 4, [](std::size_t, unsigned) {},
                     [](std::size_t block) {
                       if (block == 5) throw std::runtime_error("disk");
                     }),
                 std::runtime_error);
  }
}

// Memory that runs out while the kept threads are being started, at every allocation the split
// makes on the calling thread: the split either ends with bad_alloc before any block ran, or
// does every block on the threads it has; no block may run once it has returned or thrown. More
// threads than any test before asks for, so that this split starts new ones.
TEST(InBlocks, MemoryRunningOutWhileThreadsStartLeavesNoBlockRunning) {
  constexpr unsigned THREADS = 96;
  constexpr std::size_t BLOCKS = 400;
  for (long failing = 0; failing < 40; ++failing) {
    SCOPED_TRACE("allocation " + std::to_string(failing) + " fails");
    std::atomic<int> running{0};
    std::atomic<std::size_t> done{0};
    std::vector<int> callerState(BLOCKS, 1);
    bool threw = false;
    failAfter = failing;
    try {
      inBlocks(BLOCKS, THREADS, [&](std::size_t block, unsigned) {
        ++running;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        done += static_cast<std::size_t>(callerState[block]);
        --running;
      });
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    failAfter = -1;
    EXPECT_EQ(running.load(), 0);
    EXPECT_EQ(done.load(), threw ? 0 : BLOCKS);
  }
}

// The same inside another split, where the inner one starts threads of its own: running out of
// memory at any allocation there still ends with every block done or none begun.
TEST(InBlocks, MemoryRunningOutInASplitInsideASplitLeavesNoBlockRunning) {
  constexpr unsigned THREADS = 24;
  constexpr std::size_t BLOCKS = 200;
  for (long failing = 0; failing < 40; ++failing) {
    SCOPED_TRACE("allocation " + std::to_string(failing) + " fails");
    std::atomic<int> running{0};
    std::atomic<std::size_t> done{0};
    std::atomic<int> threw{0};
    inBlocks(2, 2, [&](std::size_t, unsigned) {
      failAfter = failing;
      try {
        inBlocks(BLOCKS, THREADS, [&](std::size_t, unsigned) {
          ++running;
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          ++done;
          --running;
        });
      } catch (const std::bad_alloc&) {
        ++threw;
      }
      failAfter = -1;
    });
    EXPECT_EQ(running.load(), 0);
    EXPECT_EQ(done.load(), (2 - static_cast<std::size_t>(threw.load())) * BLOCKS);
  }
}

// A split started from inside another cannot have the kept threads; it runs on its own and both
// finish with every block done once.
TEST(InBlocks, SplitInsideASplitStillCompletes) {
  std::vector<std::atomic<int>> inner(8 * 50);
  inBlocks(8, 4, [&](std::size_t outer, unsigned) {
    inBlocks(50, 3, [&](std::size_t block, unsigned worker) {
      EXPECT_LT(worker, 3u);
      ++inner[outer * 50 + block];
    });
  });
  for (const std::atomic<int>& count : inner) EXPECT_EQ(count.load(), 1);
}

}  // namespace
