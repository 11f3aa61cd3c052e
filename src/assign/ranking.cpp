#include <algorithm>

#include "model/individuo.h"

namespace {

constexpr std::size_t SHORT_LIST = 32;

}  // namespace

std::vector<const Progenitor*> Son::rankedCandidates(std::string_view role) const {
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
  std::vector<const Progenitor*> ranked;
  ranked.reserve(inside->size() + half->size());
  for (const Progenitor& p : *inside) ranked.push_back(&p);
  for (const Progenitor& p : *half) ranked.push_back(&p);
  // Stable, so that equal spreads keep inside-sphere candidates first at every list length.
  const auto bySpread = [](const Progenitor* a, const Progenitor* b) { return a->spread < b->spread; };
  if (ranked.size() > SHORT_LIST) {
    std::stable_sort(ranked.begin(), ranked.end(), bySpread);
    return ranked;
  }
  // Most lists are this short, and std::stable_sort allocates a buffer on every call.
  for (std::size_t i = 1; i < ranked.size(); ++i) {
    const Progenitor* entry = ranked[i];
    std::size_t j = i;
    for (; j > 0 && bySpread(entry, ranked[j - 1]); --j) ranked[j] = ranked[j - 1];
    ranked[j] = entry;
  }
  return ranked;
}

std::vector<Progenitor> Son::selectBestD3(std::string_view role) const {
  const std::vector<const Progenitor*> order = rankedCandidates(role);
  std::vector<Progenitor> ranked;
  ranked.reserve(order.size());
  for (const Progenitor* p : order) ranked.push_back(*p);
  return ranked;
}
