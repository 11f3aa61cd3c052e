/*
 * Prepares the loci the parentage model works on and explains a range of offspring under it. The
 * locus tables are built once, before the offspring are split over threads, and each search result
 * goes into its own slot of a list sized beforehand.
 */
#include "stats/bestTrio.h"

#include <algorithm>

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
                                     SearchMode mode, OffspringRange range) {
  const std::size_t end = std::min(range.end, cohort.sonCount());
  // Clamped after `end`, so the subtraction below cannot wrap: with 10 offspring, a range of 12 to
  // 20 becomes 10 to 10 and gives no rows.
  const std::size_t first = std::min(range.first, end);
  std::vector<BestRow> assignments(end - first);
  const LocusTables tables(cohort, model);
  overOffspring(end - first, cohort, model, tables, restriction, mode, threads,
                [&](ExplanationSearch& search, std::size_t i) {
                  assignments[i] = search.assignment(first + i);
                });
  return assignments;
}
