#pragma once

// Draws of the simulator that must hit exact counts or spread evenly.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "simulate/rng.h"

// How many unsampled parents stand behind a share of offspring: as many offspring each as a
// sampled parent has, and at least one.
inline std::int64_t unsampledCount(std::int64_t sampled, double share) {
  if (share <= 0) return 0;
  if (share >= 1) return std::max<std::int64_t>(1, sampled);
  const double count = std::round(static_cast<double>(sampled) * share / (1 - share));
  // A share a hair below 1 asks for more than any memory holds; this stands for "too many".
  constexpr double TOO_MANY = 1e15;
  if (count >= TOO_MANY) return static_cast<std::int64_t>(TOO_MANY);
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(count));
}

// Exactly round(share * n) of n draws say yes, in random places (selection sampling).
class ExactShare {
 public:
  ExactShare(std::int64_t n, double share)
      : drawsLeft(n),
        yesLeft(static_cast<std::int64_t>(std::llround(static_cast<double>(n) * share))) {}
  bool next(Rng& rng) {
    if (yesLeft == 0) {
      --drawsLeft;
      return false;
    }
    const bool yes =
        static_cast<std::int64_t>(rng.below(static_cast<std::uint64_t>(drawsLeft--))) < yesLeft;
    if (yes) --yesLeft;
    return yes;
  }

 private:
  std::int64_t drawsLeft;
  std::int64_t yesLeft;
};

// The breeders of one sex, drawn for pairs without repeats until every one has a pair.
class Breeders {
 public:
  explicit Breeders(std::size_t count) : order(count) {
    std::iota(order.begin(), order.end(), std::size_t{0});
  }
  std::size_t next(Rng& rng) {
    if (at == order.size()) at = 0;
    const std::size_t j = at + rng.below(order.size() - at);
    std::swap(order[at], order[j]);
    return order[at++];
  }

 private:
  std::vector<std::size_t> order;
  std::size_t at = 0;
};
