#include "model/espacio.h"

#include <algorithm>
#include <fstream>

#include "model/stop.h"

namespace Espacio {

namespace {

// What a locus where neither side is missing adds: the distance of `a`'s smaller allele to the
// nearer allele of `b`, and that of its larger one; the smaller goes to `first`.
void addLocus(const Locus& a, const Locus& b, Distance& d) {
  const std::int64_t dLo = std::min(gap(a.lo, b.lo), gap(a.lo, b.hi));
  const std::int64_t dHi = std::min(gap(a.hi, b.lo), gap(a.hi, b.hi));
  d.first += std::min(dLo, dHi);
  d.second += std::max(dLo, dHi);
}

}  // namespace

std::int64_t gap(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }

Locus locusOf(const Par& alleles) {
  return {std::min(alleles.first, alleles.second), std::max(alleles.first, alleles.second),
          alleles.first == valoresperdidos || alleles.second == valoresperdidos};
}

void lociOf(const Punto& genotype, std::vector<Locus>& loci) {
  loci.resize(genotype.size());
  for (std::size_t k = 0; k < genotype.size(); ++k) loci[k] = locusOf(genotype[k]);
}

Distance D1(const Punto& a, const Punto& b) {
  if (a.size() != b.size()) {
    std::ofstream log("ErrLog.txt", std::ios::out | std::ios::trunc);
    stopRun("Wrong space dimension\n\n", log);
  }
  Distance d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Locus x = locusOf(a[i]);
    const Locus y = locusOf(b[i]);
    if (x.missing || y.missing) continue;
    addLocus(x, y, d);
  }
  return d;
}

bool boundedD1(const Locus* a, const Locus* b, std::size_t nLoci, std::int64_t limit, Distance& d) {
  d = {};
  for (std::size_t k = 0; k < nLoci; ++k) {
    if (a[k].missing || b[k].missing) continue;
    addLocus(a[k], b[k], d);
    if (d.first > limit) return false;
  }
  return true;
}

bool inSphere(const Distance& d, const Par& radius) {
  return (d.first <= radius.first && d.second <= 0) || (d.first <= 0 && d.second <= radius.second);
}

bool semiInSphere(const Distance& d, const Par& radius, bool& exact) {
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
