/*
 * Runs the trio search at several sphere radii while comparing the full tables only once.
 * sweepRadii has fillSpheres list the candidates at the largest radius, re-tests just those lists
 * for each smaller radius, and hands every set of sons to searchTrios, whose result goes to the
 * callback in ascending order of radius. This rests on a larger sphere holding every candidate of
 * a smaller one.
 */
#include "analysis/sweep.h"

#include <algorithm>
#include <utility>

#include "assign/classify.h"
#include "assign/matings.h"
#include "input/data.h"
#include "model/espacio.h"
#include "model/family.h"
#include "model/individuo.h"

namespace {

// Re-tests the candidates of one sex listed at a larger radius against the son's sphere at
// `radius`, with the program's sphere tests. The copies keep the flags of the larger radius,
// which the trio search does not read.
void narrowSex(const Son& wide, const std::vector<Progenitor>& inside,
               const std::vector<Progenitor>& half, const Par& radius,
               std::vector<Progenitor>& narrowInside, std::vector<Progenitor>& narrowHalf) {
  // A parent inside the larger sphere may be only half inside the smaller one, so both lists are
  // put through both tests.
  for (const std::vector<Progenitor>* list : {&inside, &half}) {
    for (const Progenitor& p : *list) {
      const Distance d = Espacio::D1(wide.genotype(), p.genotype());
      bool exact = false;
      if (Espacio::inSphere(d, radius)) {
        narrowInside.push_back(p);
      } else if (Espacio::semiInSphere(d, radius, exact)) {
        narrowHalf.push_back(p);
      }
    }
  }
}

Son narrowed(const Son& wide, int radius) {
  Son son;
  // Only the Individuo part is copied, which spares copying the wide candidate lists.
  static_cast<Individuo&>(son) = static_cast<const Individuo&>(wide);
  son.id = wide.id;
  son.sphere.radius = Par{radius, radius};
  narrowSex(wide, wide.mIncluded, wide.mSemiIncluded, son.sphere.radius, son.mIncluded,
            son.mSemiIncluded);
  narrowSex(wide, wide.pIncluded, wide.pSemiIncluded, son.sphere.radius, son.pIncluded,
            son.pSemiIncluded);
  return son;
}

RadiusResult searchTrios(int radius, std::vector<Son> sons) {
  RadiusResult result;
  result.radius = radius;
  // Counted before matings takes the sons, as they are moved away there.
  for (const Son& s : sons) {
    result.candidates += static_cast<std::int64_t>(s.mIncluded.size() + s.mSemiIncluded.size() +
                                                   s.pIncluded.size() + s.pSemiIncluded.size());
  }
  std::vector<Family> families;
  matings(std::move(sons), families);
  result.trios.reserve(families.size());
  for (const Family& f : families) result.trios.push_back({f.son.id, f.mother.id, f.father.id});
  return result;
}

}  // namespace

void sweepRadii(Data& parents, Data& sons, std::vector<int> radii,
                const std::function<void(const RadiusResult&)>& result) {
  std::sort(radii.begin(), radii.end());
  // unique drops only neighbouring repeats, so the sort has to come first: {3, 1, 3} becomes {1,
  // 3}, with the largest radius at the back.
  radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
  if (radii.empty()) return;
  std::vector<Son> wide;
  fillSpheres(parents, sons, wide, radii.back());
  // Stops before the last radius, which `wide` itself serves: {1, 3, 5} narrows for 1 and 3.
  // `wide` may be moved only after this loop.
  for (std::size_t i = 0; i + 1 < radii.size(); ++i) {
    std::vector<Son> narrow;
    narrow.reserve(wide.size());
    for (const Son& s : wide) narrow.push_back(narrowed(s, radii[i]));
    result(searchTrios(radii[i], std::move(narrow)));
  }
  result(searchTrios(radii.back(), std::move(wide)));
}
