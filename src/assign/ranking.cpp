#include <algorithm>

#include "model/individuo.h"

std::vector<Progenitor> Son::selectBestD3(std::string_view role) const {
  const std::vector<Progenitor>* inside = nullptr;
  const std::vector<Progenitor>* half = nullptr;
  if (role == "M") {
    inside = &mIncluded;
    half = &mSemiIncluded;
  } else if (role == "P") {
    inside = &pIncluded;
    half = &pSemiIncluded;
  } else {
    return {};
  }
  std::vector<Progenitor> ranked;
  ranked.reserve(inside->size() + half->size());
  ranked.insert(ranked.end(), inside->begin(), inside->end());
  ranked.insert(ranked.end(), half->begin(), half->end());
  // Stable, so that equal spreads keep inside-sphere candidates first at every list length.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Progenitor& a, const Progenitor& b) { return a.spread < b.spread; });
  return ranked;
}
