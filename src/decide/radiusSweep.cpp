/*
 * Runs the trio search at several radii from a single classification made at the largest. Each
 * smaller radius filters that wide candidate list, searches its trios and, when a model is given,
 * explains the offspring within those candidates and trios. Results go to the callback one radius
 * at a time, so only the wide classification and the model live through the whole sweep.
 */
#include "decide/radiusSweep.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/trioSearch.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/espacio.h"
#include "model/trios.h"
#include "stats/explainCohort.h"

namespace {

// The candidates listed at a larger radius re-tested against each offspring's sphere at
// `radius`, with the program's distance and sphere tests; parents-row order is kept.
Classification narrowed(const Cohort& cohort, const Classification& wide, int radius) {
  Classification narrow;
  narrow.radius = radius;
  narrow.mothers = wide.mothers;
  narrow.start.reserve(wide.start.size());
  narrow.start.push_back(0);
  const Par sphere{radius, radius};
  std::vector<Espacio::Locus> son;
  for (std::size_t i = 0; i < wide.sons(); ++i) {
    cohort.sonLoci(i, son);
    for (std::size_t k = wide.start[i]; k < wide.start[i + 1]; ++k) {
      const CandidateEntry& e = wide.list[k];
      Distance d;
      // A candidate refused here is dropped before `d` is read; the others go through the sphere
      // test in addCandidate.
      if (!Espacio::boundedD1(son.data(), cohort.parentLoci[e.parent].data(), cohort.nLoci, radius,
                              d)) {
        continue;
      }
      addCandidate(d, sphere, e.parent, narrow.list);
    }
    // Pushed even when an offspring kept nothing, so `start` holds one entry per offspring plus
    // one and an empty range stands for no candidates.
    narrow.start.push_back(narrow.list.size());
  }
  return narrow;
}

RadiusResult searchTrios(const Cohort& cohort, const Classification& classes, unsigned threads,
                         const ExplanationModel* model) {
  RadiusResult result;
  result.radius = classes.radius;
  result.candidates = static_cast<std::int64_t>(classes.list.size());
  const Trios trios = findTrios(cohort, classes, threads);
  result.trios.reserve(trios.pairs.size());
  for (std::size_t i = 0; i < trios.sons(); ++i) {
    for (std::size_t k = trios.start[i]; k < trios.start[i + 1]; ++k) {
      const ParentPair& p = trios.pairs[k];
      result.trios.push_back(
          {{static_cast<int>(i) + 1, cohort.parents[p.mother].id, cohort.parents[p.father].id}});
    }
  }
  if (model != nullptr) {
    // The restriction holds pointers to this radius's candidates and trios, which both outlive the
    // call.
    const Restriction restriction{&classes, &trios};
    result.best = explainWithin(cohort, *model, &restriction, threads).assignments;
  }
  return result;
}

}  // namespace

void sweepRadii(const Data& parents, const Cohort& cohort, std::vector<int> radii, unsigned threads,
                const std::function<void(const RadiusResult&)>& result,
                const ExplainOptions* bestModel) {
  // Sorting and removing repeats gives the ascending, once-per-radius calls and puts the largest
  // radius last: 8, 4, 8, 6 becomes 4, 6, 8, so 8 is classified and 4 and 6 are narrowed from it.
  std::sort(radii.begin(), radii.end());
  radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
  if (radii.empty()) return;
  std::optional<ExplanationModel> model;
  // The model takes no radius, so one serves the whole sweep.
  if (bestModel != nullptr) model = explanationModel(parents, cohort, *bestModel, threads);
  const ExplanationModel* explaining = model ? &*model : nullptr;
  const Classification wide = classifyCohort(cohort, radii.back(), threads);
  for (std::size_t i = 0; i + 1 < radii.size(); ++i) {
    result(searchTrios(cohort, narrowed(cohort, wide, radii[i]), threads, explaining));
  }
  // The largest radius uses the wide classification as it is, with no re-test.
  result(searchTrios(cohort, wide, threads, explaining));
}
