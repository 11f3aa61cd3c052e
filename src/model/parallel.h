#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Work split over threads by blocks of consecutive items: each block's result depends on its items
// alone and results are joined in block order, so they come out the same for every thread count.

// `setting` when it reads as a positive integer (digits only, capped at MAX_THREADS), else the
// machine's cores, at least 1. Null reads as unset.
unsigned threadCountFrom(const char* setting);
inline constexpr unsigned MAX_THREADS = 1024;

// How `items` split into blocks for inBlocks: at most `perThread` blocks per thread, never more
// than the items, none without items. A thread count of 0 (a caller's unset value) counts as 1, so
// that no split drops its items or leaves a worker without its state.
struct BlockSplit {
  BlockSplit(std::size_t count, unsigned asked, std::size_t perThread);
  std::size_t items;
  unsigned threads;  // at least 1: the workers, each with its own state
  std::size_t blocks;
  // The first item of `block`; first(blocks) is `items`.
  std::size_t first(std::size_t block) const { return block * items / blocks; }
};

// Calls produce(block, worker) once for every block of [0, blocks) on up to `threads` threads,
// `worker` (below `threads`) naming the thread's own working state, and consume(block) on the
// calling thread in block order, each once its produce has returned. Produce runs at most `window`
// blocks ahead of the last consumed one, which bounds what waits to be consumed. The first
// exception stops the handing out of blocks and is rethrown once every thread has stopped. With
// one thread, or when no thread can be started, everything runs on the calling thread in order.
void inBlocks(std::size_t blocks, unsigned threads, std::size_t window,
              const std::function<void(std::size_t block, unsigned worker)>& produce,
              const std::function<void(std::size_t block)>& consume);

// inBlocks with nothing to consume: the blocks may run in any order.
void inBlocks(std::size_t blocks, unsigned threads,
              const std::function<void(std::size_t block, unsigned worker)>& produce);

// The entries of `items` items, made by append(item, worker, list) on up to `threads` threads
// (`perThread` blocks each), joined into `joined` in item order; item i's are
// joined[start[i], start[i + 1]). `worker` is below max(threads, 1), for state of each thread's
// own. Inline: the classification and the trio search gather through it.
template <typename Entry, typename Append>
void gatherInBlocks(std::size_t items, unsigned threads, std::size_t perThread,
                    std::vector<std::size_t>& start, std::vector<Entry>& joined,
                    const Append& append) {
  start.assign(items + 1, 0);
  const BlockSplit split(items, threads, perThread);
  if (split.blocks == 0) return;
  std::vector<std::vector<Entry>> found(split.blocks);
  inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned worker) {
    std::vector<Entry>& list = found[block];
    for (std::size_t i = split.first(block); i < split.first(block + 1); ++i) {
      const std::size_t before = list.size();
      append(i, worker, list);
      start[i + 1] = list.size() - before;
    }
  });
  for (std::size_t i = 0; i < items; ++i) start[i + 1] += start[i];
  joined.reserve(start[items]);
  for (std::vector<Entry>& list : found) {
    joined.insert(joined.end(), list.begin(), list.end());
    list = {};
  }
}
