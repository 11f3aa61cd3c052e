#include "model/espacio.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <utility>

#include "model/stop.h"

namespace Espacio {

namespace {

std::int64_t gap(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }

Par ordered(Par p) {
  if (p.first > p.second) std::swap(p.first, p.second);
  p.sorted = true;
  return p;
}

}  // namespace

Distance D1(const Punto& a, const Punto& b) {
  if (a.size() != b.size()) {
    std::ofstream log("ErrLog.txt", std::ios::out | std::ios::trunc);
    stopRun("Wrong space dimension\n\n", log);
  }
  Distance d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Par x = ordered(a[i]);
    const Par y = ordered(b[i]);
    if (x.first == valoresperdidos || y.first == valoresperdidos ||
        x.second == valoresperdidos || y.second == valoresperdidos) {
      continue;
    }
    const std::int64_t dLo = std::min(gap(x.first, y.first), gap(x.first, y.second));
    const std::int64_t dHi = std::min(gap(x.second, y.first), gap(x.second, y.second));
    d.first += std::min(dLo, dHi);
    d.second += std::max(dLo, dHi);
  }
  return d;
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
