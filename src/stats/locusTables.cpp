/*
 * Precomputes, locus by locus, the log terms of offspring genotypes against the distinct parent
 * genotypes present, so that parents who share a genotype share one entry. The constructor numbers
 * those genotypes as kinds and tabulates the loci whose tables are small enough. row then hands
 * out one offspring genotype's entries, indexed by kind, and calls fill for them on the spot where
 * no table was kept. The model is held by reference and must outlive the tables.
 */
#include "stats/locusTables.h"

#include <algorithm>
#include <cmath>

#include "assign/cohort.h"
#include "stats/pairBound.h"

namespace {

// A locus table of more cells than this is not kept; its rows are made per offspring.
constexpr std::size_t TABLE_CELLS = std::size_t{1} << 18;
// Floor for the ratios: an impossible transmission then gives a finite log, about -691, and
// sideLevel never divides 0 by 0.
constexpr double TINY = 1e-300;

// Numbers unordered pairs without gaps: (1, 2) and (2, 1) both give 2 * 3 / 2 + 1 = 4, and n
// alleles use keys 0 to n(n + 1) / 2 - 1. Both must be real allele indices.
std::size_t genotypeKey(int a, int b) {
  const auto lo = static_cast<std::size_t>(std::min(a, b));
  const auto hi = static_cast<std::size_t>(std::max(a, b));
  return hi * (hi + 1) / 2 + lo;
}

}  // namespace

LocusTables::LocusTables(const Cohort& cohortOf, const ParentageModel& modelOf) : model(modelOf) {
  const std::size_t loci = model.lociCount();
  parentCount = cohortOf.parents.size();
  genotypes.reserve(parentCount);
  for (const Progenitor& p : cohortOf.parents) genotypes.push_back(model.indexed(p.genotype()));
  parentKinds.assign(parentCount * loci, 0);
  lociTables.resize(loci);
  for (std::size_t k = 0; k < loci; ++k) {
    Locus& l = lociTables[k];
    const std::size_t n = model.alleleCount(k);
    std::vector<std::int32_t> dense(n * (n + 1) / 2, -1);
    // Kind 0 is an untyped parent locus: x = 1 for every offspring genotype.
    l.kinds.push_back({UNTYPED, UNTYPED});
    for (std::size_t p = 0; p < parentCount; ++p) {
      const std::int16_t g1 = genotypes[p][2 * k];
      const std::int16_t g2 = genotypes[p][2 * k + 1];
      // parentKinds already holds 0, the untyped kind, and UNTYPED must not reach genotypeKey.
      if (g1 == UNTYPED) continue;
      std::int32_t& d = dense[genotypeKey(g1, g2)];
      if (d < 0) {
        d = static_cast<std::int32_t>(l.kinds.size());
        l.kinds.push_back({g1, g2});
      }
      parentKinds[p * loci + k] = static_cast<std::uint32_t>(d);
    }
    const std::size_t sonKinds = n * (n + 1) / 2;
    // With 40 alleles there are 820 offspring genotypes, so up to 319 kinds are kept (261580
    // cells) and 320 are not (262400).
    l.cached = sonKinds * l.kinds.size() <= TABLE_CELLS;
    if (!l.cached) continue;
    l.cells.resize(sonKinds * l.kinds.size());
    l.shares.resize(l.cells.size());
    for (std::size_t hi = 0; hi < n; ++hi) {
      for (std::size_t lo = 0; lo <= hi; ++lo) {
        // The locus's kinds must be complete by now: their number is the length of each row and so
        // sets where every row starts.
        fill(k, static_cast<int>(lo), static_cast<int>(hi),
             l.cells.data() +
                 genotypeKey(static_cast<int>(lo), static_cast<int>(hi)) * l.kinds.size(),
             l.shares.data() +
                 genotypeKey(static_cast<int>(lo), static_cast<int>(hi)) * l.kinds.size());
      }
    }
  }
}

// For a kept locus the pointers lead into the tables and the buffers stay untouched. Otherwise
// they lead into the caller's buffers and hold only until those are reused, so concurrent callers
// need buffers of their own.
std::pair<const LocusCell*, const LocusShares*> LocusTables::row(
    std::size_t k, int o1, int o2, std::vector<LocusCell>& cells,
    std::vector<LocusShares>& shares) const {
  const Locus& l = lociTables[k];
  if (l.cached) {
    const std::size_t at = genotypeKey(o1, o2) * l.kinds.size();
    return {l.cells.data() + at, l.shares.data() + at};
  }
  cells.resize(l.kinds.size());
  shares.resize(l.kinds.size());
  fill(k, o1, o2, cells.data(), shares.data());
  return {cells.data(), shares.data()};
}

void LocusTables::fill(std::size_t k, int o1, int o2, LocusCell* cells, LocusShares* shares) const {
  const Locus& l = lociTables[k];
  const double m1 = model.unrelated(k, o1);
  const double m2 = model.unrelated(k, o2);
  const double v = model.nullFrequency(k);
  // The null allele matters only for an offspring that looks homozygous, which may carry one copy
  // of o1 and a null; w weighs the reading as two copies.
  const bool nullPath = v > 0 && o1 == o2;
  const double w = nullPath ? model.homozygoteWeight(k, o1) : 1;
  for (std::size_t d = 0; d < l.kinds.size(); ++d) {
    const auto [g1, g2] = l.kinds[d];
    LocusShares s;
    if (g1 != UNTYPED) {
      s.x1 = std::max(model.transmitted(k, g1, g2, o1) / m1, TINY);
      s.x2 = std::max(model.transmitted(k, g1, g2, o2) / m2, TINY);
      if (nullPath) s.c = model.transmittedNull(k, g1, g2) / v;
      if (o1 != o2) s.side = sideLevel(s.x1, s.x2);
    }
    // o1 and o2 swapped give the same cells: a key holds the smaller index first.
    // The other side a population allele: x = c = 1 there.
    const double single = nullPath   ? w * s.x1 + (1 - w) * 0.5 * (s.c + s.x1)
                          : o1 == o2 ? s.x1
                                     : 0.5 * (s.x1 + s.x2);
    // The largest of the ratios that single averages, so it bounds single from above. For a
    // heterozygote with x1 = 4 and x2 = 1, single is 2.5 and beta 4; the relative's are 1.75 and
    // 2.5.
    const double beta = nullPath ? std::max(s.x1, s.c) : std::max(s.x1, s.x2);
    cells[d].single = std::log(single);
    cells[d].beta = std::log(beta);
    // Both are linear in the parent's x and c, so the relative's are the means with 1.
    cells[d].relativeSingle = std::log(0.5 * (1 + single));
    cells[d].relativeBeta = std::log(0.5 * (1 + beta));
    shares[d] = s;
  }
}
