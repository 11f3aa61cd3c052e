#pragma once

// The simulator's random numbers. Every draw comes from this generator, never from <random>'s
// distributions, whose output differs between standard libraries: one seed gives the same tables
// everywhere.

#include <array>
#include <cassert>
#include <cstdint>

// xoshiro256** seeded through splitmix64.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    for (std::uint64_t& word : state) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t next() {
    const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotl(state[3], 45);
    return result;
  }

  // Uniform in [0, n), n > 0; rejection keeps it unbiased.
  std::uint64_t below(std::uint64_t n) {
    assert(n > 0);
    const std::uint64_t threshold = (0 - n) % n;
    for (;;) {
      const std::uint64_t r = next();
      if (r >= threshold) return r % n;
    }
  }

  int belowInt(int n) { return static_cast<int>(below(static_cast<std::uint64_t>(n))); }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> state{};
};

// An event of probability p as a threshold on next(): the conversion is exact IEEE arithmetic, so
// the same p gives the same events on every platform.
class Chance {
 public:
  explicit Chance(double p)
      : always(p >= 1.0),
        threshold(p <= 0.0 || p >= 1.0 ? 0
                                       : static_cast<std::uint64_t>(p * 18446744073709551616.0)) {}

  bool never() const { return !always && threshold == 0; }
  // Draws nothing when the event is certain or impossible.
  bool happens(Rng& rng) const {
    if (always) return true;
    return threshold != 0 && rng.next() < threshold;
  }

 private:
  bool always;
  std::uint64_t threshold;
};
