#include "model/parallel.h"

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Shared {
  std::mutex lock;
  std::condition_variable produced;
  std::condition_variable consumed;
  std::size_t next = 0;        // the next block to hand out
  std::size_t consumedTo = 0;  // blocks [0, consumedTo) are consumed
  std::vector<char> done;      // per block: produced
  // Who waits, so that a wake-up goes only to a thread that needs it: each costs a context switch,
  // and blocks come by the thousand.
  std::size_t awaited = NOBODY;  // the block the consumer waits for
  unsigned idle = 0;             // workers held back by the window
  bool stop = false;
  std::exception_ptr error;

  static constexpr std::size_t NOBODY = ~std::size_t{0};

  void fail(std::exception_ptr e) {
    if (!error) error = std::move(e);
    stop = true;
    produced.notify_all();
    consumed.notify_all();
  }
};

void work(Shared& shared, std::size_t blocks, std::size_t window, unsigned worker,
          const std::function<void(std::size_t, unsigned)>& produce) {
  std::unique_lock<std::mutex> hold(shared.lock);
  for (;;) {
    const auto ready = [&] {
      return shared.stop || shared.next >= blocks || shared.next < shared.consumedTo + window;
    };
    if (!ready()) {
      ++shared.idle;
      shared.consumed.wait(hold, ready);
      --shared.idle;
    }
    if (shared.stop || shared.next >= blocks) return;
    const std::size_t block = shared.next++;
    hold.unlock();
    try {
      produce(block, worker);
    } catch (...) {
      hold.lock();
      shared.fail(std::current_exception());
      return;
    }
    hold.lock();
    shared.done[block] = 1;
    if (shared.awaited == block) shared.produced.notify_one();
  }
}

// Threads kept for the whole process: starting fifteen threads costs more than half a
// millisecond, and a run splits its work five times. One split uses them at a time; a split that
// finds them busy (one started from inside another) starts threads of its own.
class Pool {
 public:
  static Pool& instance() {
    // Never destroyed: its threads wait for work until the process ends.
    static Pool* pool = new Pool;
    return *pool;
  }

  std::mutex use;  // held by the split that has the pool

  // Runs job(w) on `count` threads, w from 0, as far as threads can be had; returns how many
  // took it. The threads already there take it at once, and each one started here takes it as
  // soon as it runs, so the first work while the rest are being started.
  unsigned start(unsigned count, const std::function<void(unsigned)>& job) {
    std::size_t jobGeneration = 0;
    {
      const std::lock_guard<std::mutex> hold(lock);
      active = count;
      remaining = count;
      current = &job;
      jobGeneration = ++generation;
    }
    wake.notify_all();
    // Only the split that holds `use` changes `threads`.
    while (threads.size() < count) {
      try {
        threads.emplace_back([this, w = static_cast<unsigned>(threads.size()),
                              seen = jobGeneration - 1] { serve(w, seen); });
      } catch (...) {
        // No thread, or no memory for one: the job is out and threads already run it on the
        // caller's state, so nothing may leave here but a smaller count. The split goes on with
        // the threads it has.
        const std::lock_guard<std::mutex> hold(lock);
        remaining -= count - threads.size();
        active = threads.size();
        break;
      }
    }
    return static_cast<unsigned>(std::min<std::size_t>(count, threads.size()));
  }

  void wait() {
    std::unique_lock<std::mutex> hold(lock);
    finished.wait(hold, [this] { return remaining == 0; });
    current = nullptr;
  }

 private:
  void serve(unsigned w, std::size_t seen) {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [&] { return generation != seen; });
      seen = generation;
      if (w >= active) continue;
      const std::function<void(unsigned)>& job = *current;
      hold.unlock();
      job(w);
      hold.lock();
      if (--remaining == 0) finished.notify_one();
    }
  }

  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable finished;
  std::vector<std::thread> threads;
  std::size_t generation = 0;
  std::size_t active = 0;
  std::size_t remaining = 0;
  const std::function<void(unsigned)>* current = nullptr;
};

// glibc gives a thread that finds the heaps busy an arena of its own, up to eight per core, and
// each arena reserves 64 MiB of address space: fifteen threads reserved over 1 GiB for a run
// whose peak is 60 MB, past a `ulimit -v` of 1 GB (how clusters cap a job). Four arenas keep
// that near 256 MiB, and the splits allocate little once their buffers have grown, so they cost
// no measurable time.
constexpr int THREAD_HEAPS = 4;

void boundThreadHeaps() {
  static const bool BOUNDED = [] {
#ifdef M_ARENA_MAX
    return ::mallopt(M_ARENA_MAX, THREAD_HEAPS) == 1;
#else
    return false;
#endif
  }();
  static_cast<void>(BOUNDED);
}

}  // namespace

unsigned threadCountFrom(const char* setting) {
  if (setting != nullptr && *setting != '\0') {
    unsigned value = 0;
    const char* c = setting;
    for (; *c >= '0' && *c <= '9'; ++c) {
      value = value * 10 + static_cast<unsigned>(*c - '0');
      if (value > MAX_THREADS) value = MAX_THREADS + 1;
    }
    if (*c == '\0' && value > 0) return value > MAX_THREADS ? MAX_THREADS : value;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

BlockSplit::BlockSplit(std::size_t count, unsigned asked, std::size_t perThread)
    : items(count),
      threads(std::max(asked, 1u)),
      blocks(std::min(count, std::size_t{threads} * std::max<std::size_t>(perThread, 1))) {}

void inBlocks(std::size_t blocks, unsigned threads, std::size_t window,
              const std::function<void(std::size_t, unsigned)>& produce,
              const std::function<void(std::size_t)>& consume) {
  if (window == 0) window = 1;
  Shared shared;
  const std::function<void(unsigned)> job = [&](unsigned w) {
    work(shared, blocks, window, w, produce);
  };
  Pool& pool = Pool::instance();
  std::unique_lock<std::mutex> exclusive(pool.use, std::defer_lock);
  std::vector<std::thread> own;
  unsigned started = 0;
  if (threads > 1 && blocks > 1) {
    boundThreadHeaps();
    shared.done.assign(blocks, 0);
    if (exclusive.try_lock()) {
      started = pool.start(threads, job);
    } else {
      own.reserve(threads);
      for (unsigned w = 0; w < threads; ++w) {
        // A thread that cannot start, for want of threads or of memory, leaves its blocks to the
        // others: those started already run the job, so nothing may leave here but a count.
        try {
          own.emplace_back(job, w);
        } catch (...) {
          break;
        }
      }
      started = static_cast<unsigned>(own.size());
    }
  }
  if (started == 0) {
    for (std::size_t block = 0; block < blocks; ++block) {
      produce(block, 0);
      consume(block);
    }
    return;
  }
  {
    std::unique_lock<std::mutex> hold(shared.lock);
    for (std::size_t block = 0; block < blocks; ++block) {
      if (shared.done[block] == 0 && !shared.stop) {
        shared.awaited = block;
        shared.produced.wait(hold, [&] { return shared.stop || shared.done[block] != 0; });
        shared.awaited = Shared::NOBODY;
      }
      if (shared.done[block] == 0) break;
      hold.unlock();
      try {
        consume(block);
      } catch (...) {
        hold.lock();
        shared.fail(std::current_exception());
        break;
      }
      hold.lock();
      shared.consumedTo = block + 1;
      // One more block may start.
      if (shared.idle > 0) shared.consumed.notify_one();
    }
    // Whoever the window still holds back has nothing left to do.
    shared.stop = true;
    shared.consumed.notify_all();
  }
  if (exclusive.owns_lock()) {
    pool.wait();
  } else {
    for (std::thread& t : own) t.join();
  }
  if (shared.error) std::rethrow_exception(shared.error);
}

void inBlocks(std::size_t blocks, unsigned threads,
              const std::function<void(std::size_t, unsigned)>& produce) {
  inBlocks(blocks, threads, blocks, produce, [](std::size_t) {});
}
