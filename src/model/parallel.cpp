#include "model/parallel.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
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

void inBlocks(std::size_t blocks, unsigned threads, std::size_t window,
              const std::function<void(std::size_t, unsigned)>& produce,
              const std::function<void(std::size_t)>& consume) {
  if (window == 0) window = 1;
  std::vector<std::thread> pool;
  Shared shared;
  if (threads > 1 && blocks > 1) {
    shared.done.assign(blocks, 0);
    pool.reserve(threads);
    for (unsigned w = 0; w < threads; ++w) {
      // A thread that cannot start leaves its blocks to the others.
      try {
        pool.emplace_back(work, std::ref(shared), blocks, window, w, std::cref(produce));
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  if (pool.empty()) {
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
  for (std::thread& t : pool) t.join();
  if (shared.error) std::rethrow_exception(shared.error);
}

void inBlocks(std::size_t blocks, unsigned threads,
              const std::function<void(std::size_t, unsigned)>& produce) {
  inBlocks(blocks, threads, blocks, produce, [](std::size_t) {});
}
