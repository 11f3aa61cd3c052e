/*
 * Chains the steps from genotype tables to assignments. The locus tables are built first, then the
 * parameters are estimated from them, then the loci are adjusted with those parameters, and only
 * then is each offspring in the range searched. A radius adds classification and a trio list
 * before the last three steps, and these reach the search but not the estimate.
 */
#include "stats/explainCohort.h"

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/trioSearch.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/trios.h"
#include "stats/panelStats.h"

ExplanationModel explanationModel(const Data& parents, const Cohort& cohort,
                                  const ExplainOptions& options, unsigned threads) {
  ExplanationModel model;
  model.options = options.model;
  model.checkGiven = options.checkGiven;
  const Data& sons = *cohort.sons;
  // On the candidate parents alone, as loci tests them: offspring in families are far from
  // Hardy-Weinberg proportions, which the null's test would read as a null.
  if (options.estimateNulls) {
    model.options.nulls = modelNulls(panelGenotypes(parents.rows, {}, cohort.nLoci, threads));
  }
  // Reads model.options, so the estimated nulls must already be in place.
  model.loci = tableLoci(parents.rows, sons.rows, cohort.nLoci, model.options);
  return model;
}

Explanation explainWithin(const Cohort& cohort, const ExplanationModel& model,
                          const Restriction* restriction, unsigned threads, OffspringRange range) {
  Explanation explanation;
  // A radius only limits what a row may name: the parameters are the cohort's either way.
  explanation.estimate =
      estimateParameters(cohort, model.loci, model.options, threads, model.checkGiven,
                         restriction != nullptr ? restriction->mask : nullptr);
  // The search runs on these adjusted loci, not on model.loci, which the estimate used.
  explanation.loci = unreadFrequencies(model.loci, explanation.estimate.parameters);
  const ParentageModel parentage(explanation.loci, explanation.estimate.parameters);
  // Pruned search leaves out distant rivals, so a row's delta is capped at the search's reach and
  // then means "at least".
  explanation.assignments =
      bestAssignments(cohort, parentage, restriction, threads, SearchMode::pruned, range);
  return explanation;
}

Explanation explainCohort(const Data& parents, const Cohort& cohort, const ExplainOptions& options,
                          std::optional<int> radius, unsigned threads, OffspringRange range) {
  const ExplanationModel model = explanationModel(parents, cohort, options, threads);
  if (!radius) {
    // Without trios the search names its best hypothesis freely; the mask alone still removes
    // candidates.
    const Restriction masked{nullptr, nullptr, options.mask};
    return explainWithin(cohort, model, options.mask != nullptr ? &masked : nullptr, threads,
                         range);
  }
  // A radius of 0 also comes here, since only an empty optional skips exclusion.
  const Classification classes = classifyCohort(cohort, *radius, threads);
  const Trios trios = findTrios(cohort, classes, threads);
  // Holds pointers to the two locals above, which must outlive the call below.
  const Restriction restriction{&classes, &trios, options.mask};
  return explainWithin(cohort, model, &restriction, threads, range);
}
