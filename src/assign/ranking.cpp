/*
 * Orders one offspring's candidate parents of one role by ascending spread, inside-sphere
 * candidates first among equal spreads. The ranking is done on pointers, and the copying method
 * takes its order from it.
 */
#include "assign/ranking.h"

#include "model/individuo.h"

// The pointers aim into this object's candidate lists, so they hold only while those lists stay
// unchanged.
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
  rankBySpread(ranked, [](const Progenitor* p) { return p->spread; });
  return ranked;
}

std::vector<Progenitor> Son::selectBestD3(std::string_view role) const {
  const std::vector<const Progenitor*> order = rankedCandidates(role);
  std::vector<Progenitor> ranked;
  ranked.reserve(order.size());
  for (const Progenitor* p : order) ranked.push_back(*p);
  return ranked;
}
