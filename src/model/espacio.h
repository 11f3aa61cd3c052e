#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/genotype.h"

namespace Espacio {

// The distance's one stop, which no input leads to, is written to its own log, truncated, and
// nothing goes to standard output.
inline constexpr std::string_view SPACE_DIMENSION = "Wrong space dimension\n\n";
inline constexpr std::string_view SPACE_DIMENSION_LOG = "ErrLog.txt";

// The allele distance of `b` from `a`, the genotype at the centre: per locus, each allele of `a`
// is measured to the nearer allele of `b`; the smaller of the two distances goes to `first`, the
// larger to `second`. A locus where any of the four alleles is valoresperdidos adds nothing. Not
// symmetric. Genotypes of different lengths stop the run with SPACE_DIMENSION.
Distance D1(const Punto& a, const Punto& b);

// The sphere tests on a distance already computed, so that a caller measures each pair once.
// Inclusive: a sum equal to its radius counts as inside.
bool inSphere(const Distance& d, const Par& radius);
// `exact` is written on every call: true when either sum is 0.
bool semiInSphere(const Distance& d, const Par& radius, bool& exact);

// The measuring of one genotype against many runs for every pair of offspring and candidate
// parent, so its steps are defined here, where callers can inline them.

// |x - y|, in 64 bits so that extreme alleles cannot wrap.
inline std::int64_t gap(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }

// One locus with its alleles in ascending order and the missing test done once, for callers that
// measure one genotype against many.
struct Locus {
  int lo = 0;
  int hi = 0;
  bool missing = false;
};

// An allele equal to `missingCode` makes the locus missing: D1 passes valoresperdidos, the index
// path the code its cohort was made with.
inline Locus locusOf(const Par& alleles, int missingCode) {
  return {std::min(alleles.first, alleles.second), std::max(alleles.first, alleles.second),
          alleles.first == missingCode || alleles.second == missingCode};
}
void lociOf(const Punto& genotype, int missingCode, std::vector<Locus>& loci);

// What a locus where neither side is missing adds: the distance of `a`'s smaller allele to the
// nearer allele of `b`, and that of its larger one; the smaller goes to `first`.
inline void addLocus(const Locus& a, const Locus& b, Distance& d) {
  const std::int64_t dLo = std::min(gap(a.lo, b.lo), gap(a.lo, b.hi));
  const std::int64_t dHi = std::min(gap(a.hi, b.lo), gap(a.hi, b.hi));
  d.first += std::min(dLo, dHi);
  d.second += std::max(dLo, dHi);
}

// D1 of `b` from `a` on prepared loci of the same length, stopping as soon as `first` exceeds
// `limit`: the sums only grow and `second` >= `first`, so no sphere test of radius `limit` can pass
// after that. `d` is exact when it returns true.
inline bool boundedD1(const Locus* a, const Locus* b, std::size_t nLoci, std::int64_t limit,
                      Distance& d) {
  d = {};
  for (std::size_t k = 0; k < nLoci; ++k) {
    if (a[k].missing || b[k].missing) continue;
    addLocus(a[k], b[k], d);
    if (d.first > limit) return false;
  }
  return true;
}

}  // namespace Espacio
