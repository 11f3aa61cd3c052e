#include "simulate/allelePool.h"

#include <algorithm>
#include <utility>

#include "model/alleles.h"
#include "simulate/rng.h"

namespace {

constexpr int MIN_ALLELE = 100;
// Synthetic loci start on one of this many rungs, so that loci do not share their alleles.
constexpr int START_RUNGS = 50;

}  // namespace

int AllelePool::draw(Rng& rng) const {
  const std::uint64_t r = rng.below(cumulative.back());
  const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin();
  return values[static_cast<std::size_t>(at)];
}

// A microsatellite's alleles sit on nearby rungs of its ladder, one or two rungs apart. The order
// is shuffled and Zipf-like weights go by position: a few common alleles and a tail of rare ones.
AllelePool syntheticPool(Rng& rng, const SimulationOptions& o) {
  AllelePool pool;
  pool.step = o.step;
  const int count = o.allelesMin + rng.belowInt(o.allelesMax - o.allelesMin + 1);
  int rung = rng.belowInt(START_RUNGS);
  for (int i = 0; i < count; ++i) {
    pool.values.push_back(MIN_ALLELE + rung * o.step);
    rung += 1 + rng.belowInt(2);
  }
  for (int i = 0; i + 1 < count; ++i) {
    const int j = i + rng.belowInt(count - i);
    std::swap(pool.values[static_cast<std::size_t>(i)], pool.values[static_cast<std::size_t>(j)]);
  }
  std::uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    total += 1000000 / static_cast<std::uint64_t>(i + 1);
    pool.cumulative.push_back(total);
  }
  return pool;
}

std::int64_t largestSyntheticAllele(const SimulationOptions& o) {
  // The last of allelesMax alleles, each up to two rungs past the one before.
  const std::int64_t rungs = START_RUNGS - 1 + 2 * (std::int64_t{o.allelesMax} - 1);
  return MIN_ALLELE + rungs * o.step;
}

AllelePool observedPool(const ParentTable& table, std::size_t locus) {
  std::vector<int> alleles;
  for (const std::vector<int>& row : table.rows) {
    for (const int allele : {row[2 * locus], row[2 * locus + 1]}) {
      if (isTyped(allele)) alleles.push_back(allele);
    }
  }
  std::sort(alleles.begin(), alleles.end());
  AllelePool pool;
  for (std::size_t i = 0; i < alleles.size(); ++i) {
    if (i == 0 || alleles[i] != alleles[i - 1]) {
      pool.values.push_back(alleles[i]);
      pool.cumulative.push_back(pool.cumulative.empty() ? 0 : pool.cumulative.back());
    }
    ++pool.cumulative.back();
  }
  pool.step = ladderStep(pool.values);
  return pool;
}
