#include "assign/matings.h"

#include <cstdint>

#include "assign/compatibility.h"
#include "assign/pairSearch.h"
#include "model/family.h"
#include "model/individuo.h"

namespace {

// Nothing reads a stored son's candidate lists, so families do not carry them.
Son withoutCandidates(const Son& son) {
  Son lean;
  static_cast<Individuo&>(lean) = son;
  lean.id = son.id;
  return lean;
}

// Implies !son.isEmpty(): a son without candidates of both sexes gives no family.
bool hasBothSexes(const Son& son) {
  return !(son.mIncluded.empty() && son.mSemiIncluded.empty()) &&
         !(son.pIncluded.empty() && son.pSemiIncluded.empty());
}

void appendCovers(const TrioTest& test, const std::vector<const Progenitor*>& parents,
                  std::vector<std::uint64_t>& covers) {
  for (const Progenitor* parent : parents) {
    covers.resize(covers.size() + test.width());
    test.cover(*parent, covers.data() + covers.size() - test.width());
  }
}

}  // namespace

void matings(std::vector<Son> sons, std::vector<Family>& families) {
  std::vector<std::uint64_t> covers;
  std::vector<RankPair> pairs;
  PairSearch search;
  for (Son& son : sons) {
    if (hasBothSexes(son)) {
      const TrioTest test(son);
      const std::vector<const Progenitor*> mothers = son.rankedCandidates("M");
      const std::vector<const Progenitor*> fathers = son.rankedCandidates("P");
      covers.clear();
      appendCovers(test, mothers, covers);
      appendCovers(test, fathers, covers);
      pairs.clear();
      search.run(test, covers.data(), mothers.size(), covers.data() + mothers.size() * test.width(),
                 fathers.size(), pairs);
      const Son lean = withoutCandidates(son);
      for (const RankPair& p : pairs) {
        Family& family = families.emplace_back();
        family.son = lean;
        family.setParent(MADRE, *mothers[p.mother]);
        family.setParent(PADRE, *fathers[p.father]);
        // Both belong to a compatible trio now.
        family.mother.assigned = true;
        family.father.assigned = true;
      }
    }
    // Released once its families are stored, so that the next families reuse its memory.
    son = Son();
  }
}
