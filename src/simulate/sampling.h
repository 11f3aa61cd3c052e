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
      : left_(n), yes_(static_cast<std::int64_t>(std::llround(static_cast<double>(n) * share))) {}
  bool next(Rng& rng) {
    if (yes_ == 0) {
      --left_;
      return false;
    }
    const bool yes =
        static_cast<std::int64_t>(rng.below(static_cast<std::uint64_t>(left_--))) < yes_;
    if (yes) --yes_;
    return yes;
  }

 private:
  std::int64_t left_;
  std::int64_t yes_;
};

// The breeders of one sex, drawn for pairs without repeats until every one has a pair.
class Breeders {
 public:
  explicit Breeders(std::size_t count) : order_(count) {
    std::iota(order_.begin(), order_.end(), std::size_t{0});
  }
  std::size_t next(Rng& rng) {
    if (at_ == order_.size()) at_ = 0;
    const std::size_t j = at_ + rng.below(order_.size() - at_);
    std::swap(order_[at_], order_[j]);
    return order_[at_++];
  }

 private:
  std::vector<std::size_t> order_;
  std::size_t at_ = 0;
};
