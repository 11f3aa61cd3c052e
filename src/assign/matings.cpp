#include "assign/matings.h"

#include <cstdint>

#include "assign/compatibility.h"
#include "model/family.h"
#include "model/individuo.h"

namespace {

std::vector<std::uint64_t> coversOf(const TrioTest& test, const std::vector<Progenitor>& parents) {
  std::vector<std::uint64_t> covers(parents.size() * test.width());
  for (std::size_t i = 0; i < parents.size(); ++i) test.cover(parents[i], &covers[i * test.width()]);
  return covers;
}

// Nothing reads a stored son's candidate lists, so families do not carry them.
Son withoutCandidates(const Son& son) {
  Son lean;
  static_cast<Individuo&>(lean) = son;
  lean.id = son.id;
  return lean;
}

}  // namespace

void matings(const std::vector<Son>& sons, std::vector<Family>& families) {
  for (const Son& son : sons) {
    if (son.isEmpty()) continue;
    std::vector<Progenitor> mothers = son.selectBestD3("M");
    if (mothers.empty()) continue;
    std::vector<Progenitor> fathers = son.selectBestD3("P");
    if (fathers.empty()) continue;

    const TrioTest test(son);
    const std::vector<std::uint64_t> motherCovers = coversOf(test, mothers);
    const std::vector<std::uint64_t> fatherCovers = coversOf(test, fathers);
    const Son lean = withoutCandidates(son);
    for (std::size_t m = 0; m < mothers.size(); ++m) {
      for (std::size_t f = 0; f < fathers.size(); ++f) {
        if (!test.compatible(&motherCovers[m * test.width()], &fatherCovers[f * test.width()])) {
          continue;
        }
        mothers[m].assigned = true;
        fathers[f].assigned = true;
        Family& family = families.emplace_back();
        family.son = lean;
        family.setParent(MADRE, mothers[m]);
        family.setParent(PADRE, fathers[f]);
      }
    }
  }
}
