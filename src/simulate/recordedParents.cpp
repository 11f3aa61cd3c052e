#include "simulate/recordedParents.h"

#include <algorithm>

#include "simulate/rng.h"

std::vector<Trio> recordedMothers(const std::vector<Trio>& truth, double mislabel,
                                  std::uint64_t seed) {
  std::vector<int> mothers;
  for (const Trio& t : truth) {
    if (t.mother != 0) mothers.push_back(t.mother);
  }
  std::sort(mothers.begin(), mothers.end());
  mothers.erase(std::unique(mothers.begin(), mothers.end()), mothers.end());
  // Its own stream: the records never change the cohort a seed gives.
  Rng rng(seed ^ 0x6b6e6f776e4d6f6dULL);
  const Chance wrong(mislabel);
  std::vector<Trio> records;
  records.reserve(truth.size());
  for (const Trio& t : truth) {
    Trio r{t.offspring, t.mother, 0};
    if (t.mother != 0 && mothers.size() > 1 && wrong.happens(rng)) {
      // Another mother: one of the others, each as likely.
      const auto at = std::lower_bound(mothers.begin(), mothers.end(), t.mother) - mothers.begin();
      auto pick = static_cast<std::ptrdiff_t>(rng.below(mothers.size() - 1));
      if (pick >= at) ++pick;
      r.mother = mothers[static_cast<std::size_t>(pick)];
    }
    records.push_back(r);
  }
  return records;
}
