// Invariant: a locus adds to the first sum the smallest gap between any allele of the son and any
// allele of the parent (0 when either side is missing), so the parents that add at most t at a
// locus are those carrying an allele value within t of a son allele, plus the missing ones. After
// the loci seen so far, level j of `reach` holds exactly the parents whose partial first sum is at
// most j; the sums only grow, so a parent that leaves level R never returns, and whatever a stage
// stops early on is still a superset of the parents within R.
#include "assign/radiusFilter.h"

#include <algorithm>
#include <bit>

#include "model/parallel.h"

namespace {

// Above this radius the filter costs more than measuring every parent.
constexpr std::size_t MAX_RADIUS = 16;
// Bound on the per-value sets, in 64-bit words over all loci (64 MiB).
constexpr std::size_t MAX_WORDS = std::size_t{1} << 23;
// Below FEW parents the exact distance is cheaper than another locus of word passes; below MANY
// it is cheaper than tracking the sums.
constexpr std::size_t FEW_PARENTS = 4;
constexpr std::size_t MANY_PARENTS = 64;
// The cut tests for FEW_PARENTS every this many loci: a test costs about half a cut.
constexpr std::size_t CUTS_PER_STOP_TEST = 4;
// Positive allele values of a locus spanning at most this are found by direct lookup, not by a
// search: allele ladders are short, and every son allele is looked up at every locus.
constexpr std::int64_t DENSE_RANGE = std::int64_t{1} << 16;

// std::popcount becomes a library call on baseline x86-64.
std::size_t bitCount(const std::uint64_t* words, std::size_t n) {
  std::size_t total = 0;
  for (std::size_t w = 0; w < n; ++w) {
    std::uint64_t x = words[w];
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    total += static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
  }
  return total;
}

// Word passes that the compiler can vectorize: the rows never overlap.
void orOf(std::uint64_t* __restrict out, const std::uint64_t* __restrict a,
          const std::uint64_t* __restrict b, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w) out[w] = a[w] | b[w];
}

void andWith(std::uint64_t* __restrict out, const std::uint64_t* __restrict a, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w) out[w] &= a[w];
}

void andWithEither(std::uint64_t* __restrict out, const std::uint64_t* __restrict a,
                   const std::uint64_t* __restrict b, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w) out[w] &= a[w] | b[w];
}

std::size_t busyWords(const std::uint64_t* words, std::size_t n) {
  std::size_t busy = 0;
  for (std::size_t w = 0; w < n; ++w) busy += words[w] != 0;
  return busy;
}

void orAnd(std::uint64_t* __restrict out, const std::uint64_t* __restrict a,
           const std::uint64_t* __restrict b, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w) out[w] |= a[w] & b[w];
}

// One locus of sum tracking: near[t], the parents that add at most t, is the union of what the
// son's two alleles reach; reach[j] then becomes the union over t of reach[j - t] & near[t].
// Every set is radius + 1 levels of `words` words. Returns how many parents are left within
// radius.
std::size_t advance(std::size_t radius, std::uint64_t* reach, std::uint64_t* near,
                    const std::uint64_t* nearLo, const std::uint64_t* nearHi, std::size_t words) {
  for (std::size_t t = 0; t <= radius; ++t) {
    orOf(near + t * words, nearLo + t * words, nearHi + t * words, words);
  }
  // Highest level first, so that every level still reads the lower ones of the last locus.
  for (std::size_t j = radius + 1; j-- > 0;) {
    std::uint64_t* level = reach + j * words;
    andWith(level, near, words);
    for (std::size_t t = 1; t <= j; ++t)
      orAnd(level, reach + (j - t) * words, near + t * words, words);
  }
  return bitCount(reach + radius * words, words);
}

}  // namespace

std::optional<RadiusFilter> RadiusFilter::make(
    const std::vector<std::vector<Espacio::Locus>>& parents, std::size_t nLoci, std::int64_t radius,
    unsigned threads) {
  if (radius < 0 || radius > static_cast<std::int64_t>(MAX_RADIUS)) return {};
  RadiusFilter filter(parents.size(), nLoci, static_cast<std::size_t>(radius));
  inBlocks(nLoci, threads,
           [&](std::size_t k, unsigned) { collectValues(parents, filter.loci[k]); });
  std::size_t size = 0;
  for (const LocusIndex& index : filter.loci) size += index.values.size();
  if (size * filter.levels() * filter.words > MAX_WORDS) return {};
  inBlocks(nLoci, threads, [&](std::size_t k, unsigned) { filter.build(parents, filter.loci[k]); });
  // Loci with more alleles rule out more parents; the order does not change a sum.
  std::stable_sort(
      filter.loci.begin(), filter.loci.end(),
      [](const LocusIndex& a, const LocusIndex& b) { return a.values.size() > b.values.size(); });
  filter.everyone.assign(filter.words, ~std::uint64_t{0});
  if (parents.size() % 64 != 0) {
    filter.everyone.back() = (std::uint64_t{1} << (parents.size() % 64)) - 1;
  }
  return filter;
}

RadiusFilter::Workspace RadiusFilter::workspace() const {
  Workspace work;
  work.reach.resize(levels() * words);
  work.near.resize(levels() * words);
  work.scratchLo.resize(levels() * words);
  work.scratchHi.resize(levels() * words);
  return work;
}

void RadiusFilter::candidates(const std::vector<Espacio::Locus>& son, Workspace& work,
                              std::vector<std::size_t>& found) const {
  Trace& trace = work.last;
  trace = {};
  // A parent within R in total is within R at every locus: a cheap first cut, enough alone when a
  // locus rarely comes near R.
  const std::size_t top = radius * words;
  std::uint64_t* widest = work.reach.data() + top;
  std::copy(everyone.begin(), everyone.end(), widest);
  for (const LocusIndex& index : loci) {
    const Espacio::Locus& allele = son[index.locus];
    if (allele.missing) continue;
    const std::uint64_t* lo = nearOf(index, allele.lo, work.scratchLo) + top;
    const std::uint64_t* hi = nearOf(index, allele.hi, work.scratchHi) + top;
    andWithEither(widest, lo, hi, words);
    // Every non-zero word holds a parent, so the bits need counting only once few words do.
    if (++trace.cutLoci % CUTS_PER_STOP_TEST == 0 && busyWords(widest, words) <= FEW_PARENTS &&
        bitCount(widest, words) <= FEW_PARENTS) {
      break;
    }
  }
  trace.afterCut = bitCount(widest, words);
  if (trace.afterCut > MANY_PARENTS && radius > 0) {
    for (std::size_t j = 0; j < radius; ++j) {
      std::copy(widest, widest + words, work.reach.data() + j * words);
    }
    for (const LocusIndex& index : loci) {
      const Espacio::Locus& allele = son[index.locus];
      if (allele.missing) continue;
      const std::uint64_t* lo = nearOf(index, allele.lo, work.scratchLo);
      const std::uint64_t* hi = nearOf(index, allele.hi, work.scratchHi);
      ++trace.trackedLoci;
      if (advance(radius, work.reach.data(), work.near.data(), lo, hi, words) <= FEW_PARENTS) {
        break;
      }
    }
  }
  const std::size_t before = found.size();
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t bits = widest[w]; bits != 0; bits &= bits - 1) {
      found.push_back(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }
  }
  trace.left = found.size() - before;
}

RadiusFilter::RadiusFilter(std::size_t parents, std::size_t nLoci, std::size_t radiusValue)
    : radius(radiusValue), words((parents + 63) / 64), loci(nLoci) {
  for (std::size_t k = 0; k < nLoci; ++k) loci[k].locus = k;
}

void RadiusFilter::collectValues(const std::vector<std::vector<Espacio::Locus>>& parents,
                                 LocusIndex& index) {
  for (const std::vector<Espacio::Locus>& p : parents) {
    index.values.push_back(p[index.locus].lo);
    index.values.push_back(p[index.locus].hi);
  }
  std::sort(index.values.begin(), index.values.end());
  index.values.erase(std::unique(index.values.begin(), index.values.end()), index.values.end());
  const auto positive = std::upper_bound(index.values.begin(), index.values.end(), 0);
  if (positive != index.values.end() &&
      std::int64_t{index.values.back()} - *positive < DENSE_RANGE) {
    index.denseFrom = *positive;
    const std::int64_t span = std::int64_t{index.values.back()} - *positive + 1;
    index.dense.assign(static_cast<std::size_t>(span), -1);
    for (auto it = positive; it != index.values.end(); ++it) {
      index.dense[static_cast<std::size_t>(*it - *positive)] =
          static_cast<std::int32_t>(it - index.values.begin());
    }
  }
}

void RadiusFilter::build(const std::vector<std::vector<Espacio::Locus>>& parents,
                         LocusIndex& index) const {
  index.missing.assign(words, 0);
  index.bits.assign(index.values.size() * words, 0);
  for (std::size_t p = 0; p < parents.size(); ++p) {
    const Espacio::Locus& locus = parents[p][index.locus];
    const std::uint64_t bit = std::uint64_t{1} << (p % 64);
    if (locus.missing) index.missing[p / 64] |= bit;
    for (int v : {locus.lo, locus.hi}) {
      const auto at = std::lower_bound(index.values.begin(), index.values.end(), v);
      index.bits[static_cast<std::size_t>(at - index.values.begin()) * words + p / 64] |= bit;
    }
  }
  index.within.resize(index.values.size() * levels() * words);
  for (std::size_t i = 0; i < index.values.size(); ++i) {
    gatherNear(index, index.values[i], &index.within[i * levels() * words]);
  }
}

// Writes, level by level, the parents that add at most t for a son allele `a`: the missing ones
// and those carrying a value within t of it.
void RadiusFilter::gatherNear(const LocusIndex& index, int a, std::uint64_t* near) const {
  for (std::size_t t = 0; t < levels(); ++t) {
    std::copy(index.missing.begin(), index.missing.end(), near + t * words);
  }
  const std::int64_t r = static_cast<std::int64_t>(radius);
  auto it = std::lower_bound(index.values.begin(), index.values.end(), a - r,
                             [](int v, std::int64_t x) { return v < x; });
  for (; it != index.values.end() && *it <= a + r; ++it) {
    const std::uint64_t* carriers =
        index.bits.data() + static_cast<std::size_t>(it - index.values.begin()) * words;
    for (std::size_t t = static_cast<std::size_t>(Espacio::gap(*it, a)); t < levels(); ++t) {
      for (std::size_t w = 0; w < words; ++w) near[t * words + w] |= carriers[w];
    }
  }
}

// The sets for a son allele: built once per run for the values parents carry, else into
// `scratch`.
const std::uint64_t* RadiusFilter::nearOf(const LocusIndex& index, int a,
                                          std::vector<std::uint64_t>& scratch) const {
  const std::int64_t offset = std::int64_t{a} - index.denseFrom;
  if (offset >= 0 && offset < static_cast<std::int64_t>(index.dense.size())) {
    const std::int32_t at = index.dense[static_cast<std::size_t>(offset)];
    if (at >= 0) return &index.within[static_cast<std::size_t>(at) * levels() * words];
  } else {
    const auto it = std::lower_bound(index.values.begin(), index.values.end(), a);
    if (it != index.values.end() && *it == a) {
      return &index.within[static_cast<std::size_t>(it - index.values.begin()) * levels() * words];
    }
  }
  gatherNear(index, a, scratch.data());
  return scratch.data();
}
