#pragma once

// Every offspring's likeliest explanation under the parentage model (stats/parentageModel.h):
// which candidate mother and father, or "not sampled" on either side, with its posterior.

#include <cstddef>
#include <optional>
#include <vector>

#include "formats/bestTable.h"
#include "formats/trio.h"
#include "stats/parentageModel.h"

struct Cohort;
struct Classification;
struct Trios;

// What a user may set; an absent share or error rate is estimated by EM (estimateParameters).
struct ModelOptions {
  std::optional<double> error;
  std::optional<int> step;  // one ladder step for every locus in place of each locus's own
  std::optional<double> unsampledMothers;
  std::optional<double> unsampledFathers;
  std::vector<double> nulls;  // ModelParameters::nulls, as given
};

// The loci of two tables as read (parents rows carry their identifier last), with their
// frequencies and steps.
std::vector<LocusAlleles> tableLoci(const std::vector<std::vector<int>>& parentRows,
                                    const std::vector<std::vector<int>>& sonRows, std::size_t nLoci,
                                    const ModelOptions& options);

// Exclusion first: only the trios compatible at a radius (findTrios) and the candidates of the
// classification at that radius, each with the other side not sampled, compete with "both not
// sampled".
struct Restriction {
  const Classification* classes = nullptr;
  const Trios* trios = nullptr;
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

// The parameters after EM (Dempster, Laird and Rubin 1977): the unsampled shares as the mean
// posterior of "not sampled", the error rate as the expected share of misread alleles among the
// typed alleles of each explanation's members, each round on the same evenly spread offspring
// (all of them up to a few thousand). Beta priors worth 10 offspring at the starting shares and
// 1,000 alleles at the starting error rate keep a handful of offspring from running to an edge.
// Options that are set stay as set.
struct Estimate {
  ModelParameters parameters;
  int rounds = 0;
  bool converged = false;
};
Estimate estimateParameters(const Cohort& cohort, const std::vector<LocusAlleles>& loci,
                            const ModelOptions& options, const Restriction* restriction,
                            unsigned threads);
