#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/likelihood.h"

struct Son;
struct Family;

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

// The compatible trios of one classified son, in the order Fam.out lists them.
std::vector<Family> compatibleTrios(const Son& son);

// The best-supported parents of one offspring.
struct BestAssignment {
  int offspring = 0;
  int mother = 0;  // 0: none
  int father = 0;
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

// The highest-lod compatible trio; the first in Fam.out order on a tie. With no compatible trio,
// the single candidate of either sex with the highest pair lod, its delta against the next
// single candidate.
BestAssignment bestAssignment(const Son& son, const Likelihood& model);

std::vector<BestAssignment> bestAssignments(const std::vector<Son>& sons, const Likelihood& model);
