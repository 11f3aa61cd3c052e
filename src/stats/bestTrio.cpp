#include "stats/bestTrio.h"

#include "assign/cohort.h"
#include "stats/explanationSearch.h"
#include "stats/locusTables.h"

std::vector<LocusAlleles> tableLoci(const std::vector<std::vector<int>>& parentRows,
                                    const std::vector<std::vector<int>>& sonRows, std::size_t nLoci,
                                    const ModelOptions& options) {
  std::vector<LocusAlleles> loci = locusAlleles(parentRows, sonRows, nLoci);
  if (options.step) {
    for (LocusAlleles& locus : loci) locus.step = *options.step;
  }
  return loci;
}

std::vector<BestRow> bestAssignments(const Cohort& cohort, const ParentageModel& model,
                                     const Restriction* restriction, unsigned threads,
                                     SearchMode mode) {
  const std::size_t sons = cohort.sonCount();
  std::vector<BestRow> assignments(sons);
  const LocusTables tables(cohort, model);
  overOffspring(
      sons, cohort, model, tables, restriction, mode, threads,
      [&](ExplanationSearch& search, std::size_t i) { assignments[i] = search.assignment(i); });
  return assignments;
}
