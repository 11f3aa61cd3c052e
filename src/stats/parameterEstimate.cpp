// estimateParameters (stats/bestTrio.h): EM over the posteriors of every offspring's explanations.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "assign/cohort.h"
#include "stats/bestTrio.h"
#include "stats/explanationSearch.h"

namespace {

// EM: offspring per round at most, rounds at most, and when to stop.
constexpr std::size_t EM_OFFSPRING = 3000;
constexpr int EM_ROUNDS = 60;
constexpr double EM_SHARE_STEP = 5e-4;
constexpr double EM_ERROR_STEP = 0.005;  // relative
// EM keeps estimates off the edges, where a prior of 0 could never move again.
constexpr double SHARE_FLOOR = 1e-3;
// Beta priors on the shares and the error rate, as pseudo-counts: they hold a handful of
// offspring near the starting values and weigh nothing against a cohort.
constexpr double SHARE_PSEUDO_OFFSPRING = 10;
constexpr double ERROR_PSEUDO_ALLELES = 1000;
constexpr double ERROR_FLOOR = 1e-5;
constexpr double ERROR_CEILING = 0.25;
// Hypotheses below this posterior do not weigh in the error rate's expectation.
constexpr double EM_WEIGHT_FLOOR = 1e-6;

struct EmShares {
  double motherUnsampled = 0;
  double fatherUnsampled = 0;
  double misread = 0;
  double alleles = 0;
};

// Offspring i's expected unsampled sides and misread alleles, over its explanations.
EmShares emShares(ExplanationSearch& search, const LocusTables& tables, const ParentageModel& model,
                  std::size_t i) {
  const Explained& e = search.explain(i);
  const IndexedGenotype& son = search.son();
  EmShares s;
  double weight = 0;
  for (std::size_t j = 0; j < e.hypotheses.size(); ++j) {
    const Hypothesis& h = e.hypotheses[j];
    const double p = e.posteriors[j];
    if (h.mother == NOT_SAMPLED) s.motherUnsampled += p;
    if (h.father == NOT_SAMPLED) s.fatherUnsampled += p;
    if (p < EM_WEIGHT_FLOOR) continue;
    weight += p;
    const std::int16_t* mother =
        h.mother == NOT_SAMPLED ? nullptr : tables.genotype(h.mother).data();
    const std::int16_t* father =
        h.father == NOT_SAMPLED ? nullptr : tables.genotype(h.father).data();
    for (const std::size_t k : search.typedLoci()) {
      const ParentageModel::Misreads m =
          model.misreads(k, son[2 * k], son[2 * k + 1], mother ? mother + 2 * k : nullptr,
                         father ? father + 2 * k : nullptr);
      s.misread += p * m.expected;
      s.alleles += p * m.alleles;
    }
  }
  if (weight > 0) {
    s.misread /= weight;
    s.alleles /= weight;
  }
  return s;
}

}  // namespace

Estimate estimateParameters(const Cohort& cohort, const std::vector<LocusAlleles>& loci,
                            const ModelOptions& options, const Restriction* restriction,
                            unsigned threads) {
  Estimate estimate;
  ModelParameters& p = estimate.parameters;
  if (options.error) p.error = *options.error;
  if (options.unsampledMothers) p.unsampledMothers = *options.unsampledMothers;
  if (options.unsampledFathers) p.unsampledFathers = *options.unsampledFathers;
  p.nulls = options.nulls;
  const bool free = !options.error || !options.unsampledMothers || !options.unsampledFathers;
  const std::size_t sons = cohort.sonCount();
  if (!free || sons == 0) {
    estimate.converged = true;
    return estimate;
  }
  const std::size_t used = std::min(sons, EM_OFFSPRING);
  std::vector<EmShares> shares(used);
  for (estimate.rounds = 1; estimate.rounds <= EM_ROUNDS; ++estimate.rounds) {
    const ParentageModel model(loci, p);
    const LocusTables tables(cohort, model);
    overOffspring(used, cohort, model, tables, restriction, SearchMode::pruned, threads,
                  [&](ExplanationSearch& search, std::size_t j) {
                    shares[j] = emShares(search, tables, model, j * sons / used);
                  });
    EmShares total;
    for (const EmShares& s : shares) {
      total.motherUnsampled += s.motherUnsampled;
      total.fatherUnsampled += s.fatherUnsampled;
      total.misread += s.misread;
      total.alleles += s.alleles;
    }
    const double n = static_cast<double>(used) + SHARE_PSEUDO_OFFSPRING;
    const ModelParameters start;
    const auto share = [&](double unsampled, double prior) {
      return std::clamp((unsampled + SHARE_PSEUDO_OFFSPRING * prior) / n, SHARE_FLOOR,
                        1 - SHARE_FLOOR);
    };
    ModelParameters next = p;
    if (!options.unsampledMothers && cohort.mothers > 0) {
      next.unsampledMothers = share(total.motherUnsampled, start.unsampledMothers);
    }
    if (!options.unsampledFathers && cohort.parents.size() > cohort.mothers) {
      next.unsampledFathers = share(total.fatherUnsampled, start.unsampledFathers);
    }
    if (!options.error) {
      next.error = std::clamp((total.misread + ERROR_PSEUDO_ALLELES * start.error) /
                                  (total.alleles + ERROR_PSEUDO_ALLELES),
                              ERROR_FLOOR, ERROR_CEILING);
    }
    const bool settled = std::fabs(next.unsampledMothers - p.unsampledMothers) < EM_SHARE_STEP &&
                         std::fabs(next.unsampledFathers - p.unsampledFathers) < EM_SHARE_STEP &&
                         std::fabs(next.error - p.error) < EM_ERROR_STEP * p.error;
    p = next;
    if (settled) {
      estimate.converged = true;
      break;
    }
  }
  estimate.rounds = std::min(estimate.rounds, EM_ROUNDS);
  return estimate;
}
