#include "assign/classify.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <utility>

#include "input/data.h"
#include "input/tableChecks.h"
#include "model/espacio.h"
#include "model/individuo.h"

namespace {

// Above this radius the bit-parallel filter costs more than measuring every parent.
constexpr std::size_t FILTER_MAX_RADIUS = 16;
// Bound on the filter's per-value sets, in 64-bit words over all loci (64 MiB).
constexpr std::size_t FILTER_MAX_WORDS = std::size_t{1} << 23;

using Espacio::Locus;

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

// One locus of the filter below: near[t], the parents that add at most t, is the union of what
// the son's two alleles reach; reach[j] then becomes the union over t of reach[j - t] & near[t].
// Every set is R + 1 levels of `words` words. Returns how many parents are left within R.
std::size_t advance(std::size_t R, std::uint64_t* reach, std::uint64_t* near,
                    const std::uint64_t* nearLo, const std::uint64_t* nearHi, std::size_t words) {
  for (std::size_t t = 0; t <= R; ++t) {
    orOf(near + t * words, nearLo + t * words, nearHi + t * words, words);
  }
  // Highest level first, so that every level still reads the lower ones of the last locus.
  for (std::size_t j = R + 1; j-- > 0;) {
    std::uint64_t* level = reach + j * words;
    andWith(level, near, words);
    for (std::size_t t = 1; t <= j; ++t) orAnd(level, reach + (j - t) * words, near + t * words, words);
  }
  return bitCount(reach + R * words, words);
}

// Narrows, for a small radius R, the parents to those whose first distance sum can be at most R,
// by word operations on bitsets over the parents. A locus adds to `first` the smallest gap between
// any allele of the son and any allele of the parent (0 when either side is missing), so the
// parents that add at most t are those carrying an allele value within t of a son allele. For
// every allele value that parents carry, those sets are built once per run. Once few parents are
// left, the exact distance is cheaper.
class RadiusFilter {
 public:
  // Empty when the sets would not fit FILTER_MAX_WORDS.
  static std::optional<RadiusFilter> make(const std::vector<std::vector<Locus>>& parents,
                                          std::size_t nLoci, std::int64_t radius) {
    if (radius < 0 || radius > static_cast<std::int64_t>(FILTER_MAX_RADIUS)) return {};
    RadiusFilter filter(parents, nLoci, static_cast<std::size_t>(radius));
    std::size_t size = 0;
    for (const LocusIndex& index : filter.loci_) size += index.values.size();
    if (size * filter.levels() * filter.words_ > FILTER_MAX_WORDS) return {};
    filter.build(parents);
    return filter;
  }

  // Appends to `found`, in ascending order, a superset of the parents whose first sum from `son`
  // is at most R.
  void candidates(const std::vector<Locus>& son, std::vector<std::size_t>& found) {
    // A parent within R in total is within R at every locus: a cheap first cut, enough alone
    // when a locus rarely comes near R.
    const std::size_t top = radius_ * words_;
    std::uint64_t* widest = reach_.data() + top;
    std::copy(everyone_.begin(), everyone_.end(), widest);
    std::size_t cuts = 0;
    for (const LocusIndex& index : loci_) {
      const Locus& allele = son[index.locus];
      if (allele.missing) continue;
      const std::uint64_t* lo = nearOf(index, allele.lo, scratchLo_) + top;
      const std::uint64_t* hi = nearOf(index, allele.hi, scratchHi_) + top;
      andWithEither(widest, lo, hi, words_);
      // Every non-zero word holds a parent, so the bits need counting only once few words do.
      // Checked every fourth locus: a check costs about half a cut.
      if (++cuts % 4 == 0 && busyWords(widest, words_) <= FEW_PARENTS &&
          bitCount(widest, words_) <= FEW_PARENTS) {
        break;
      }
    }
    const std::size_t left = bitCount(widest, words_);
    if (left > MANY_PARENTS && radius_ > 0) {
      for (std::size_t j = 0; j < radius_; ++j) {
        std::copy(widest, widest + words_, reach_.data() + j * words_);
      }
      for (const LocusIndex& index : loci_) {
        const Locus& allele = son[index.locus];
        if (allele.missing) continue;
        const std::uint64_t* lo = nearOf(index, allele.lo, scratchLo_);
        const std::uint64_t* hi = nearOf(index, allele.hi, scratchHi_);
        if (advance(radius_, reach_.data(), near_.data(), lo, hi, words_) <= FEW_PARENTS) break;
      }
    }
    for (std::size_t w = 0; w < words_; ++w) {
      for (std::uint64_t bits = widest[w]; bits != 0; bits &= bits - 1) {
        found.push_back(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
  }

 private:
  // Below FEW the exact distance is cheaper than another locus of word passes; below MANY it is
  // cheaper than tracking the sums.
  static constexpr std::size_t FEW_PARENTS = 4;
  static constexpr std::size_t MANY_PARENTS = 64;

  struct LocusIndex {
    std::size_t locus = 0;
    std::vector<int> values;            // distinct allele values carried by parents, ascending
    std::vector<std::uint64_t> bits;    // per value, the parents carrying it
    std::vector<std::uint64_t> missing;
    std::vector<std::uint64_t> within;  // per value and level t, the parents that add <= t
  };

  RadiusFilter(const std::vector<std::vector<Locus>>& parents, std::size_t nLoci,
               std::size_t radius)
      : radius_(radius),
        words_((parents.size() + 63) / 64),
        loci_(nLoci) {
    for (std::size_t k = 0; k < nLoci; ++k) {
      LocusIndex& index = loci_[k];
      index.locus = k;
      for (const std::vector<Locus>& p : parents) {
        index.values.push_back(p[k].lo);
        index.values.push_back(p[k].hi);
      }
      std::sort(index.values.begin(), index.values.end());
      index.values.erase(std::unique(index.values.begin(), index.values.end()),
                         index.values.end());
    }
  }

  std::size_t levels() const { return radius_ + 1; }

  void build(const std::vector<std::vector<Locus>>& parents) {
    for (LocusIndex& index : loci_) {
      index.missing.assign(words_, 0);
      index.bits.assign(index.values.size() * words_, 0);
      for (std::size_t p = 0; p < parents.size(); ++p) {
        const Locus& locus = parents[p][index.locus];
        const std::uint64_t bit = std::uint64_t{1} << (p % 64);
        if (locus.missing) index.missing[p / 64] |= bit;
        for (int v : {locus.lo, locus.hi}) {
          const auto at = std::lower_bound(index.values.begin(), index.values.end(), v);
          index.bits[static_cast<std::size_t>(at - index.values.begin()) * words_ + p / 64] |= bit;
        }
      }
      index.within.resize(index.values.size() * levels() * words_);
      for (std::size_t i = 0; i < index.values.size(); ++i) {
        gatherNear(index, index.values[i], &index.within[i * levels() * words_]);
      }
    }
    // Loci with more alleles rule out more parents; the order does not change a sum.
    std::stable_sort(loci_.begin(), loci_.end(), [](const LocusIndex& a, const LocusIndex& b) {
      return a.values.size() > b.values.size();
    });
    everyone_.assign(words_, ~std::uint64_t{0});
    if (parents.size() % 64 != 0) everyone_.back() = (std::uint64_t{1} << (parents.size() % 64)) - 1;
    reach_.resize(levels() * words_);
    near_.resize(levels() * words_);
    scratchLo_.resize(levels() * words_);
    scratchHi_.resize(levels() * words_);
  }

  // Writes, level by level, the parents that add at most t for a son allele `a`: the missing
  // ones and those carrying a value within t of it.
  void gatherNear(const LocusIndex& index, int a, std::uint64_t* near) const {
    for (std::size_t t = 0; t < levels(); ++t) {
      std::copy(index.missing.begin(), index.missing.end(), near + t * words_);
    }
    const std::int64_t radius = static_cast<std::int64_t>(radius_);
    auto it = std::lower_bound(index.values.begin(), index.values.end(), a - radius,
                               [](int v, std::int64_t x) { return v < x; });
    for (; it != index.values.end() && *it <= a + radius; ++it) {
      const std::uint64_t* carriers =
          index.bits.data() + static_cast<std::size_t>(it - index.values.begin()) * words_;
      for (std::size_t t = static_cast<std::size_t>(Espacio::gap(*it, a)); t < levels(); ++t) {
        for (std::size_t w = 0; w < words_; ++w) near[t * words_ + w] |= carriers[w];
      }
    }
  }

  // The sets for a son allele: built once per run for the values parents carry, else into
  // `scratch`.
  const std::uint64_t* nearOf(const LocusIndex& index, int a, std::vector<std::uint64_t>& scratch) {
    const auto it = std::lower_bound(index.values.begin(), index.values.end(), a);
    if (it != index.values.end() && *it == a) {
      return &index.within[static_cast<std::size_t>(it - index.values.begin()) * levels() * words_];
    }
    gatherNear(index, a, scratch.data());
    return scratch.data();
  }

  std::size_t radius_;
  std::size_t words_;
  std::vector<LocusIndex> loci_;
  std::vector<std::uint64_t> everyone_;
  std::vector<std::uint64_t> reach_;  // level j: the parents whose sum so far is <= j
  std::vector<std::uint64_t> near_;
  std::vector<std::uint64_t> scratchLo_;
  std::vector<std::uint64_t> scratchHi_;
};

void classify(const Progenitor& parent, const Distance& d, const Par& radius,
              std::vector<Progenitor>& inside, std::vector<Progenitor>& half) {
  if (Espacio::inSphere(d, radius)) {
    Progenitor& copy = inside.emplace_back(parent);
    copy.included = true;
    copy.totalMatch = true;
    return;
  }
  bool exact = false;
  if (Espacio::semiInSphere(d, radius, exact)) {
    Progenitor& copy = half.emplace_back(parent);
    copy.semiIncluded = true;
    copy.totalMatch = exact;
  }
}

}  // namespace

void fillSpheres(Data& parents, Data& sons, std::vector<Son>& out, int radius) {
  checkTables(parents.rows, sons.rows);
  const int nLoci = static_cast<int>(sons.rows.front().size() / 2);
  parents.nLoci = nLoci;
  sons.nLoci = nLoci;
  const std::size_t mothers = static_cast<std::size_t>(contmadres(parents.rows));

  // Parents do not change between offspring, so each is built once.
  std::vector<Progenitor> candidates;
  std::vector<std::vector<Locus>> candidateLoci;
  candidates.reserve(parents.rows.size());
  candidateLoci.reserve(parents.rows.size());
  for (std::size_t j = 0; j < parents.rows.size(); ++j) {
    Progenitor& p = candidates.emplace_back(parents.generateParent(static_cast<int>(j)));
    p.hasMissing = parents.rowHasMissing[j];
    Espacio::lociOf(p.genotype(), candidateLoci.emplace_back());
  }

  const Par sphereRadius{radius, radius};
  const std::size_t lociCount = static_cast<std::size_t>(nLoci);
  std::optional<RadiusFilter> filter = RadiusFilter::make(candidateLoci, lociCount, radius);
  std::vector<std::size_t> near;
  std::vector<Locus> sonLoci;

  out.reserve(out.size() + sons.rows.size());
  for (std::size_t i = 0; i < sons.rows.size(); ++i) {
    Son son = sons.generateSon(static_cast<int>(i));
    son.hasMissing = sons.rowHasMissing[i];
    son.sphere.radius = sphereRadius;
    son.id = static_cast<int>(i) + 1;
    Espacio::lociOf(son.genotype(), sonLoci);

    near.clear();
    if (filter) {
      filter->candidates(sonLoci, near);
    } else if (radius >= 0) {
      for (std::size_t j = 0; j < candidates.size(); ++j) near.push_back(j);
    }
    for (std::size_t j : near) {
      Distance d;
      if (!Espacio::boundedD1(sonLoci.data(), candidateLoci[j].data(), lociCount, radius, d)) {
        continue;
      }
      if (j < mothers) {
        classify(candidates[j], d, sphereRadius, son.mIncluded, son.mSemiIncluded);
      } else {
        classify(candidates[j], d, sphereRadius, son.pIncluded, son.pSemiIncluded);
      }
    }
    out.push_back(std::move(son));
  }
}
