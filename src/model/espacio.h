#pragma once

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

}  // namespace Espacio
