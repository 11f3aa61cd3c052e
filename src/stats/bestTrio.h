#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "formats/trio.h"
#include "stats/likelihood.h"

struct Cohort;
struct Classification;
struct Trios;

// What a user may change in the model: the error rate and one ladder step for every locus in
// place of each locus's own.
struct ModelOptions {
  double error = 0.01;
  std::optional<int> step;
};

// The model of two tables as read (parents rows carry their identifier last).
Likelihood tableModel(const std::vector<std::vector<int>>& parentRows,
                      const std::vector<std::vector<int>>& sonRows, std::size_t nLoci,
                      const ModelOptions& options);

// The best-supported parents of one offspring.
struct BestAssignment : Trio {
  std::size_t trios = 0;          // compatible trios of the offspring
  std::optional<LodScore> score;  // absent when the offspring has no candidate at all
  // Best lod minus the runner-up's; absent when there is no runner-up.
  std::optional<double> delta;
  std::vector<int> offsets;  // per locus, -1 where not compared (Likelihood::trioOffsets)

  bool isTrio() const { return trios > 0; }
  // What confidence is judged on: delta, or the lod itself when the only trio's runner-up is
  // "unrelated" (lod 0). Meaningful for trios only.
  double margin() const;
};

// For every offspring of the cohort, in order: the highest-lod of its compatible trios `trios`
// (findTrios), the first in Fam.out order on a tie. With no compatible trio, its single
// candidate of either sex with the highest pair lod, the first in parents-row order on a tie, its
// delta against the next single candidate. The offspring are split over `threads` threads; the
// result does not depend on their number.
std::vector<BestAssignment> bestAssignments(const Cohort& cohort, const Classification& classes,
                                            const Trios& trios, const Likelihood& model,
                                            unsigned threads);
