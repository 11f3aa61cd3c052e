#pragma once

#include <cstdint>
#include <vector>

#include "model/genotype.h"

namespace Espacio {

// The allele distance of `b` from `a`, the genotype at the centre: per locus, each allele of `a`
// is measured to the nearer allele of `b`; the smaller of the two distances goes to `first`, the
// larger to `second`. A locus where any of the four alleles is valoresperdidos adds nothing. Not
// symmetric. Genotypes of different lengths write "ErrLog.txt" and stop the run.
Distance D1(const Punto& a, const Punto& b);

// The sphere tests on a distance already computed, so that a caller measures each pair once.
// Inclusive: a sum equal to its radius counts as inside.
bool inSphere(const Distance& d, const Par& radius);
// `exact` is written on every call: true when either sum is 0.
bool semiInSphere(const Distance& d, const Par& radius, bool& exact);

// |x - y|, in 64 bits so that extreme alleles cannot wrap.
std::int64_t gap(std::int64_t x, std::int64_t y);

// One locus with its alleles in ascending order and the missing test done once, for callers that
// measure one genotype against many.
struct Locus {
  int lo = 0;
  int hi = 0;
  bool missing = false;
};

// Reads valoresperdidos now: prepared loci do not follow a later change of the code.
Locus locusOf(const Par& alleles);
void lociOf(const Punto& genotype, std::vector<Locus>& loci);

// D1 of `b` from `a` on prepared loci of the same length, stopping as soon as `first` exceeds
// `limit`: the sums only grow and `second` >= `first`, so no sphere test of radius `limit` can pass
// after that. `d` is exact when it returns true.
bool boundedD1(const Locus* a, const Locus* b, std::size_t nLoci, std::int64_t limit, Distance& d);

}  // namespace Espacio
