#include "assign/classify.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "input/data.h"
#include "model/espacio.h"
#include "model/individuo.h"
#include "model/stop.h"

namespace {

constexpr std::string_view EMPTY_PARENTS = "EMPTY PARENTS FILE\n";
constexpr std::string_view EMPTY_SONS = "EMPTY SONS FILE\n";
constexpr std::string_view WRONG_SONS_COLUMNS = "WRONG NUMBER OF COLUMNS IN SONS FILE\n";
constexpr std::string_view WRONG_PARENTS_COLUMNS = "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n";
constexpr std::string_view INVALID_IDENTIFIER = "INVALID IDENTIFIER IN PARENTS FILE\n";
constexpr std::string_view MOTHERS_FIRST = "MOTHERS MUST BE LISTED BEFORE FATHERS IN PARENTS FILE\n";

// Above this radius the bit-parallel filter costs more than measuring every parent.
constexpr std::int64_t FILTER_MAX_RADIUS = 8;
// Bound on the filter's per-value bitsets, in 64-bit words over all loci.
constexpr std::size_t FILTER_MAX_WORDS = std::size_t{1} << 23;

using Rows = std::vector<std::vector<int>>;

void checkTables(const Rows& parents, const Rows& sons) {
  if (parents.empty()) stopRun(EMPTY_PARENTS);
  if (sons.empty()) stopRun(EMPTY_SONS);
  const std::size_t sonWidth = sons.front().size();
  if (sonWidth % 2 != 0) stopRun(WRONG_SONS_COLUMNS);
  for (const std::vector<int>& row : sons) {
    if (row.size() < sonWidth) stopRun(WRONG_SONS_COLUMNS);
  }
  const std::size_t idColumn = sonWidth;  // 2 * nLoci
  const std::size_t parentWidth = std::max(idColumn + 1, parents.front().size());
  for (const std::vector<int>& row : parents) {
    if (row.size() < parentWidth) stopRun(WRONG_PARENTS_COLUMNS);
  }
  for (const std::vector<int>& row : parents) {
    if (row[idColumn] == INVALID_ALLELE) stopRun(INVALID_IDENTIFIER);
  }
  // The mother count splits the rows by position, so it is only right when mothers come first.
  const std::size_t lastColumn = parents.front().size() - 1;
  bool fatherSeen = false;
  for (const std::vector<int>& row : parents) {
    const bool mother = row[lastColumn] < MOTHER_ID_LIMIT;
    if (mother && fatherSeen) stopRun(MOTHERS_FIRST);
    fatherSeen = fatherSeen || !mother;
  }
}

std::int64_t gap(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }

// One locus with its alleles in ascending order and the missing test done once.
struct Locus {
  int lo = 0;
  int hi = 0;
  bool missing = false;
};

std::vector<Locus> lociOf(const Punto& genotype) {
  std::vector<Locus> loci(genotype.size());
  for (std::size_t k = 0; k < genotype.size(); ++k) {
    const Par& p = genotype[k];
    loci[k] = {std::min(p.first, p.second), std::max(p.first, p.second),
               p.first == valoresperdidos || p.second == valoresperdidos};
  }
  return loci;
}

// Espacio::D1 on loci prepared once, stopping as soon as `first` exceeds `limit`: the sums only
// grow and second >= first, so neither sphere test can pass after that. Exact when it returns
// true.
bool boundedDistance(const Locus* son, const Locus* parent, std::size_t nLoci, std::int64_t limit,
                     Distance& d) {
  d = {};
  for (std::size_t k = 0; k < nLoci; ++k) {
    const Locus& a = son[k];
    const Locus& b = parent[k];
    if (a.missing || b.missing) continue;
    const std::int64_t dLo = std::min(gap(a.lo, b.lo), gap(a.lo, b.hi));
    const std::int64_t dHi = std::min(gap(a.hi, b.lo), gap(a.hi, b.hi));
    d.first += std::min(dLo, dHi);
    if (d.first > limit) return false;
    d.second += std::max(dLo, dHi);
  }
  return true;
}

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

// Narrows, for a small radius R, the parents to those whose first distance sum can be at most R,
// by word operations on bitsets over the parents. A locus adds to `first` the smallest gap between
// any allele of the son and any allele of the parent (0 when either side is missing), so the
// parents that add at most t are those carrying an allele value within t of a son allele.
// reach[j] holds the parents whose sum so far is at most j; a locus turns it into the union over t
// of reach[j - t] & near[t]. Once few parents are left, the exact distance is cheaper.
class RadiusFilter {
 public:
  RadiusFilter(const std::vector<std::vector<Locus>>& parents, std::size_t nLoci,
               std::int64_t radius)
      : levels_(static_cast<std::size_t>(radius) + 1),
        words_((parents.size() + 63) / 64),
        loci_(nLoci) {
    for (std::size_t k = 0; k < nLoci; ++k) {
      LocusIndex& index = loci_[k];
      index.locus = k;
      index.missing.assign(words_, 0);
      for (const std::vector<Locus>& p : parents) {
        index.values.push_back(p[k].lo);
        index.values.push_back(p[k].hi);
      }
      std::sort(index.values.begin(), index.values.end());
      index.values.erase(std::unique(index.values.begin(), index.values.end()),
                         index.values.end());
      index.bits.assign(index.values.size() * words_, 0);
      for (std::size_t p = 0; p < parents.size(); ++p) {
        const Locus& locus = parents[p][k];
        const std::uint64_t bit = std::uint64_t{1} << (p % 64);
        if (locus.missing) index.missing[p / 64] |= bit;
        for (int v : {locus.lo, locus.hi}) {
          const auto at = std::lower_bound(index.values.begin(), index.values.end(), v);
          index.bits[static_cast<std::size_t>(at - index.values.begin()) * words_ + p / 64] |= bit;
        }
      }
    }
    // Loci with more alleles rule out more parents; the order does not change a sum.
    std::stable_sort(loci_.begin(), loci_.end(), [](const LocusIndex& a, const LocusIndex& b) {
      return a.values.size() > b.values.size();
    });
    everyone_.assign(words_, ~std::uint64_t{0});
    if (parents.size() % 64 != 0) {
      everyone_.back() = (std::uint64_t{1} << (parents.size() % 64)) - 1;
    }
    reach_.resize(levels_ * words_);
    near_.resize(levels_ * words_);
  }

  static bool worthwhile(std::size_t parents, std::size_t nLoci, std::int64_t radius) {
    const std::size_t words = (parents + 63) / 64;
    // At most 2 * parents distinct values per locus.
    return radius >= 0 && radius <= FILTER_MAX_RADIUS &&
           2 * parents * words * nLoci <= FILTER_MAX_WORDS;
  }

  // Appends to `found`, in ascending order, a superset of the parents whose first sum from `son`
  // is at most R.
  void candidates(const std::vector<Locus>& son, std::vector<std::size_t>& found) {
    for (std::size_t j = 0; j < levels_; ++j) {
      std::copy(everyone_.begin(), everyone_.end(), level(reach_, j));
    }
    std::uint64_t* widest = level(reach_, levels_ - 1);
    for (const LocusIndex& index : loci_) {
      const Locus& allele = son[index.locus];
      if (allele.missing) continue;
      buildNear(index, allele);
      for (std::size_t j = levels_; j-- > 0;) {
        std::uint64_t* target = level(reach_, j);
        const std::uint64_t* exact = level(near_, 0);
        for (std::size_t w = 0; w < words_; ++w) target[w] &= exact[w];
        for (std::size_t t = 1; t <= j; ++t) {
          const std::uint64_t* from = level(reach_, j - t);
          const std::uint64_t* within = level(near_, t);
          for (std::size_t w = 0; w < words_; ++w) target[w] |= from[w] & within[w];
        }
      }
      if (bitCount(widest, words_) <= FEW_PARENTS) break;
    }
    for (std::size_t w = 0; w < words_; ++w) {
      for (std::uint64_t bits = widest[w]; bits != 0; bits &= bits - 1) {
        found.push_back(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
  }

 private:
  static constexpr std::size_t FEW_PARENTS = 16;

  struct LocusIndex {
    std::size_t locus = 0;
    std::vector<int> values;          // distinct allele values, ascending
    std::vector<std::uint64_t> bits;  // per value, the parents carrying it
    std::vector<std::uint64_t> missing;
  };

  std::uint64_t* level(std::vector<std::uint64_t>& sets, std::size_t j) {
    return sets.data() + j * words_;
  }

  // near_[t]: parents that add at most t at this locus.
  void buildNear(const LocusIndex& index, const Locus& son) {
    std::copy(index.missing.begin(), index.missing.end(), level(near_, 0));
    std::fill(near_.begin() + static_cast<std::ptrdiff_t>(words_), near_.end(), 0);
    const std::int64_t radius = static_cast<std::int64_t>(levels_) - 1;
    const int alleles[] = {son.lo, son.hi};
    for (int allele : std::span(alleles, son.lo == son.hi ? 1 : 2)) {
      auto it = std::lower_bound(index.values.begin(), index.values.end(),
                                 static_cast<std::int64_t>(allele) - radius,
                                 [](int v, std::int64_t x) { return v < x; });
      for (; it != index.values.end() && *it <= static_cast<std::int64_t>(allele) + radius; ++it) {
        // The other son allele may be nearer to this value.
        const std::int64_t t = std::min(gap(*it, son.lo), gap(*it, son.hi));
        const std::uint64_t* bits =
            index.bits.data() + static_cast<std::size_t>(it - index.values.begin()) * words_;
        std::uint64_t* target = level(near_, static_cast<std::size_t>(t));
        for (std::size_t w = 0; w < words_; ++w) target[w] |= bits[w];
      }
    }
    for (std::size_t t = 1; t < levels_; ++t) {
      const std::uint64_t* below = level(near_, t - 1);
      std::uint64_t* target = level(near_, t);
      for (std::size_t w = 0; w < words_; ++w) target[w] |= below[w];
    }
  }

  std::size_t levels_;
  std::size_t words_;
  std::vector<LocusIndex> loci_;
  std::vector<std::uint64_t> everyone_;
  std::vector<std::uint64_t> reach_;
  std::vector<std::uint64_t> near_;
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
    candidateLoci.push_back(lociOf(p.genotype()));
  }

  const Par sphereRadius{radius, radius};
  const std::size_t lociCount = static_cast<std::size_t>(nLoci);
  std::optional<RadiusFilter> filter;
  if (RadiusFilter::worthwhile(candidates.size(), lociCount, radius)) {
    filter.emplace(candidateLoci, lociCount, radius);
  }
  std::vector<std::size_t> near;

  out.reserve(out.size() + sons.rows.size());
  for (std::size_t i = 0; i < sons.rows.size(); ++i) {
    Son son = sons.generateSon(static_cast<int>(i));
    son.hasMissing = sons.rowHasMissing[i];
    son.sphere.radius = sphereRadius;
    son.id = static_cast<int>(i) + 1;
    const std::vector<Locus> sonLoci = lociOf(son.genotype());

    near.clear();
    if (filter) {
      filter->candidates(sonLoci, near);
    } else if (radius >= 0) {
      for (std::size_t j = 0; j < candidates.size(); ++j) near.push_back(j);
    }
    for (std::size_t j : near) {
      Distance d;
      if (!boundedDistance(sonLoci.data(), candidateLoci[j].data(), lociCount, radius, d)) continue;
      if (j < mothers) {
        classify(candidates[j], d, sphereRadius, son.mIncluded, son.mSemiIncluded);
      } else {
        classify(candidates[j], d, sphereRadius, son.pIncluded, son.pSemiIncluded);
      }
    }
    out.push_back(std::move(son));
  }
}
