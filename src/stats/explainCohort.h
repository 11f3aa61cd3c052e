#pragma once

// The one way from two tables to every offspring's likeliest explanation, which best, sweep --best
// and best's calibration share: the loci and their null alleles from the tables, exclusion first
// at an optional radius, the parameters by EM where they are not given, the model, the assignment.

#include <optional>
#include <vector>

#include "stats/bestTrio.h"

class Data;
struct CandidateMask;
struct Cohort;

// Besides the tables, all that decides an explanation. The defaults are best's: every parameter
// estimated, a null allele wherever the panel estimates one (best --nulls auto).
struct ExplainOptions {
  ModelOptions model;
  bool estimateNulls = true;  // model.nulls replaced by modelNulls of the tables; false: as given
  bool checkGiven = false;    // the settings given are tested against the estimate (GivenCheck)
  const CandidateMask* mask = nullptr;  // the candidates the design leaves each offspring
};

// What the tables alone decide, the same at every radius.
struct ExplanationModel {
  std::vector<LocusAlleles> loci;
  ModelOptions options;  // as given, with the null alleles decided
  bool checkGiven = false;
};

// `cohort` is made from `parents` and its own sons table.
ExplanationModel explanationModel(const Data& parents, const Cohort& cohort,
                                  const ExplainOptions& options, unsigned threads);

struct Explanation {
  Estimate estimate;  // the parameters the rows were explained with, null alleles included
  std::vector<BestRow> assignments;
  std::vector<LocusAlleles> loci;  // the model's, with the parameters the whole of it
};

// `restriction` may be null: then every candidate can be the answer. The parameters are
// estimated on the whole cohort; only the offspring of `range` are explained.
Explanation explainWithin(const Cohort& cohort, const ExplanationModel& model,
                          const Restriction* restriction, unsigned threads,
                          OffspringRange range = {});

// With a radius, exclusion first: only the trios the program lists at it, and its candidates
// with the other side not sampled, compete. Split over `threads` without changing the result.
Explanation explainCohort(const Data& parents, const Cohort& cohort, const ExplainOptions& options,
                          std::optional<int> radius, unsigned threads, OffspringRange range = {});
