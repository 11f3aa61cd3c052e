#include "assign/matings.h"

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

}  // namespace

void matings(std::vector<Son> sons, std::vector<Family>& families) {
  for (Son& son : sons) {
    const std::vector<const Progenitor*> mothers = son.rankedCandidates("M");
    const std::vector<const Progenitor*> fathers = son.rankedCandidates("P");
    if (!mothers.empty() && !fathers.empty()) {
      const Son lean = withoutCandidates(son);
      for (const Progenitor* mother : mothers) {
        for (const Progenitor* father : fathers) {
          if (!checkCompatibility(son, *mother, *father)) continue;
          Family& family = families.emplace_back();
          family.son = lean;
          family.setParent(MADRE, *mother);
          family.setParent(PADRE, *father);
          // Both belong to a compatible trio now.
          family.mother.assigned = true;
          family.father.assigned = true;
        }
      }
    }
    // Released once its families are stored, so that the next families reuse its memory.
    son = Son();
  }
}
