#include "assign/matings.h"

#include <cstdint>

#include "assign/compatibility.h"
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

// Calls pair(m, f) for every compatible pair of `mothers` x `fathers` covers, mothers first.
template <typename Pair>
void forEachCompatible(const TrioTest& test, const std::uint64_t* mothers, std::size_t motherCount,
                       const std::uint64_t* fathers, std::size_t fatherCount, Pair pair) {
  const std::size_t width = test.width();
  for (std::size_t m = 0; m < motherCount; ++m) {
    for (std::size_t f = 0; f < fatherCount; ++f) {
      if (test.compatible(mothers + m * width, fathers + f * width)) pair(m, f);
    }
  }
}

}  // namespace

void matings(std::vector<Son> sons, std::vector<Family>& families) {
  // Storing a family costs three genotype copies, testing a pair a few word operations: pairs are
  // counted first, so that the families are stored once, never moved by a growing sequence. Each
  // candidate's cover is computed once, in rank order, for both passes.
  std::vector<std::uint64_t> covers;
  std::vector<std::size_t> start(sons.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < sons.size(); ++i) {
    const Son& son = sons[i];
    start[i] = covers.size();
    if (!hasBothSexes(son)) continue;
    const TrioTest test(son);
    const std::vector<const Progenitor*> mothers = son.rankedCandidates("M");
    const std::vector<const Progenitor*> fathers = son.rankedCandidates("P");
    appendCovers(test, mothers, covers);
    appendCovers(test, fathers, covers);
    const std::uint64_t* motherCovers = covers.data() + start[i];
    forEachCompatible(test, motherCovers, mothers.size(),
                      motherCovers + mothers.size() * test.width(), fathers.size(),
                      [&count](std::size_t, std::size_t) { ++count; });
  }
  families.reserve(families.size() + count);

  for (std::size_t i = 0; i < sons.size(); ++i) {
    Son& son = sons[i];
    if (hasBothSexes(son)) {
      const TrioTest test(son);
      const std::vector<const Progenitor*> mothers = son.rankedCandidates("M");
      const std::vector<const Progenitor*> fathers = son.rankedCandidates("P");
      const Son lean = withoutCandidates(son);
      const std::uint64_t* motherCovers = covers.data() + start[i];
      forEachCompatible(test, motherCovers, mothers.size(),
                        motherCovers + mothers.size() * test.width(), fathers.size(),
                        [&](std::size_t m, std::size_t f) {
                          Family& family = families.emplace_back();
                          family.son = lean;
                          family.setParent(MADRE, *mothers[m]);
                          family.setParent(PADRE, *fathers[f]);
                          // Both belong to a compatible trio now.
                          family.mother.assigned = true;
                          family.father.assigned = true;
                        });
    }
    // Released once its families are stored, so that the next families reuse its memory.
    son = Son();
  }
}
