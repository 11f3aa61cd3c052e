#pragma once

// Every offspring's likeliest explanation under the parentage model (stats/parentageModel.h):
// which candidate mother and father, or "not sampled" on either side, with its posterior.

#include <cstddef>
#include <optional>
#include <vector>

#include "formats/bestTable.h"
#include "formats/trio.h"
#include "stats/parentageModel.h"

struct CandidateMask;
struct Cohort;
struct Classification;
struct Trios;

// What a user may set; an absent share or error rate is estimated (estimateParameters). The
// tail's shape is set only where the values are known (the calibration scores with the rows').
struct ModelOptions {
  std::optional<double> error;
  std::optional<double> shiftShare;
  std::optional<double> shiftDecay;
  std::optional<int> step;  // one ladder step for every locus in place of each locus's own
  std::optional<double> unsampledMothers;
  std::optional<double> unsampledFathers;
  std::optional<double> relativeMothers;  // ModelParameters::relativeMothers; best estimates them
  std::optional<double> relativeFathers;
  std::vector<double> nulls;  // ModelParameters::nulls, as given
  std::optional<double> mislabel;  // ModelParameters::mislabel; estimated where there are records
};

// The loci of two tables as read (parents rows carry their identifier last), with their
// frequencies and steps.
std::vector<LocusAlleles> tableLoci(const std::vector<std::vector<int>>& parentRows,
                                    const std::vector<std::vector<int>>& sonRows, std::size_t nLoci,
                                    const ModelOptions& options);

// Exclusion first: only the trios compatible at a radius (findTrios) and the candidates of the
// classification at that radius, each with the other side not sampled, compete with "both not
// sampled" (classes and trios both null: no radius). A mask (stats/candidateMask.h) leaves out,
// besides, the candidates the study's design rules out.
struct Restriction {
  const Classification* classes = nullptr;
  const Trios* trios = nullptr;
  const CandidateMask* mask = nullptr;
};

// How far below the best explanation the search looks when it counts every pair as if it were
// at its bar; it looks less far when the single parents' scores show that the pairs left out
// weigh less than 1e-6 of the best all told, and that is all the posteriors miss.
double searchReach(std::size_t mothers, std::size_t fathers);

enum class SearchMode {
  pruned,    // single parents first, then only the pairs the bound cannot rule out
  everyone,  // every hypothesis scored and kept, with no bar: the pruned search's reference
};

// Offspring [first, end) of a cohort, from 0 (end past the last: to the last): a shard of the
// table, each offspring numbered and explained as in the whole.
struct OffspringRange {
  std::size_t first = 0;
  std::size_t end = static_cast<std::size_t>(-1);
};

// Every offspring's explanation of `range`, in order, split over `threads` threads without
// changing the result. `restriction` may be null: then every candidate can be the answer.
std::vector<BestRow> bestAssignments(const Cohort& cohort, const ParentageModel& model,
                                     const Restriction* restriction, unsigned threads,
                                     SearchMode mode = SearchMode::pruned,
                                     OffspringRange range = {});

// The parameters at the largest marginal likelihood of the offspring (stats/parentageModel.h
// gives the likelihood and the estimator), on the same evenly spread offspring (all of them up to
// a few thousand), with every candidate a possible answer. Options that are set stay as set. The
// relatives' shares of the unsampled (ModelParameters::relativeMothers, relativeFathers) move
// with the unsampled shares, by EM: each the posterior of a relative over that of "not sampled";
// unless given, both are then set to 0 where the likelihood-ratio test against 0 gives p >= 0.01.
// A given setting is rejected below this p-value.
inline constexpr double GIVEN_REJECTED = 0.001;
struct GivenCheck {
  ModelParameters free;  // the estimate with nothing given
  int degrees = 0;       // the settings given: the test's degrees of freedom
  double statistic = 0;  // twice the log-likelihood ratio of the free estimate to the given one
  double pValue = 1;
  bool rejected() const { return pValue < GIVEN_REJECTED; }
};
struct Estimate {
  ModelParameters parameters;
  int rounds = 0;  // searches
  bool converged = false;
  double logLikelihood = 0;  // ln of the marginal likelihood of the offspring used, at parameters
  std::size_t offspring = 0;
  // With `checkGiven` and an error rate or a share given: the likelihood-ratio test of those
  // settings against the estimate with none given.
  std::optional<GivenCheck> check;
};
Estimate estimateParameters(const Cohort& cohort, const std::vector<LocusAlleles>& loci,
                            const ModelOptions& options, unsigned threads, bool checkGiven = false,
                            const CandidateMask* mask = nullptr);
