#pragma once

// The program's two passes at several radii in one go, for choosing the radius. The candidates at
// a radius are a subset of those at any larger one (inside or half inside at r stays so at R), so
// the classification runs once at the largest radius and each smaller one re-tests only the
// candidates listed there. The trio search is the program's own at every radius.

#include <cstdint>
#include <functional>
#include <vector>

#include "decide/truthScore.h"
#include "formats/reports.h"
#include "stats/explainCohort.h"

class Data;
struct Cohort;

struct RadiusResult {
  int radius = 0;
  std::int64_t candidates = 0;    // entries of all four candidate lists over all offspring
  std::vector<FamilyTrio> trios;  // what Fam.out would list, in its order
  std::vector<BestRow> best;      // with a model: every offspring's row of best.tsv at this radius
};

// Calls `result` once per radius, ascending, radii given in any order, on the cohort made from
// `parents` and its offspring table; the work is split over `threads` threads without changing the
// result. With `bestModel`, each radius also explains every offspring as `best --radius` does with
// the same options.
void sweepRadii(const Data& parents, const Cohort& cohort, std::vector<int> radii, unsigned threads,
                const std::function<void(const RadiusResult&)>& result,
                const ExplainOptions* bestModel = nullptr);
