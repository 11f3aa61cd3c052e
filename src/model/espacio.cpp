/*
 * Measures genotypes locus by locus and tests the two sums against a radius pair. The Sphere
 * methods run D1 from their centre, then apply the matching test.
 */
#include "model/espacio.h"

#include <algorithm>

#include "model/stop.h"

namespace Espacio {

void lociOf(const Punto& genotype, int missingCode, std::vector<Locus>& loci) {
  loci.resize(genotype.size());
  for (std::size_t k = 0; k < genotype.size(); ++k) loci[k] = locusOf(genotype[k], missingCode);
}

Distance D1(const Punto& a, const Punto& b) {
  if (a.size() != b.size()) stopRun(StopKind::spaceDimension, SPACE_DIMENSION);
  Distance d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Locus x = locusOf(a[i], valoresperdidos);
    const Locus y = locusOf(b[i], valoresperdidos);
    if (x.missing || y.missing) continue;
    addLocus(x, y, d);
  }
  return d;
}

bool inSphere(const Distance& d, const Par& radius) {
  // D1 never gives a `second` below `first`, so passing needs `first` to be 0: with radius (2, 5),
  // (0, 4) passes and (1, 1) fails.
  return (d.first <= radius.first && d.second <= 0) || (d.first <= 0 && d.second <= radius.second);
}

bool semiInSphere(const Distance& d, const Par& radius, bool& exact) {
  // Set apart from the result: with radius (2, 5), (1, 9) passes but is not exact.
  exact = d.first == 0 || d.second == 0;
  return d.first <= radius.first || d.second <= radius.second;
}

}  // namespace Espacio

bool Sphere::inSphere(const Punto& p) const {
  return Espacio::inSphere(Espacio::D1(center, p), radius);
}

bool Sphere::semiInSphere(const Punto& p, bool& exact) const {
  return Espacio::semiInSphere(Espacio::D1(center, p), radius, exact);
}
