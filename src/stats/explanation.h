#pragma once

// What the search found for one offspring made an answer: the posteriors and the delta of the
// hypotheses it kept, and the best one's row of best.tsv with its marginals and offsets.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "formats/bestTable.h"
#include "stats/locusTables.h"
#include "stats/parentageModel.h"

struct Cohort;

// A mother and a father as parent rows, NOT_SAMPLED for "not sampled"; a side flagged relative
// is an unsampled first-degree relative of that parent row.
inline constexpr std::uint32_t NOT_SAMPLED = std::numeric_limits<std::uint32_t>::max();
struct Hypothesis {
  std::uint32_t mother = NOT_SAMPLED;
  std::uint32_t father = NOT_SAMPLED;
  double score = 0;  // ln pi(h) + lod(h)
  double lod = 0;
  bool motherRelative = false;
  bool fatherRelative = false;

  // The parent row the explanation names on a side: a relative names none.
  std::uint32_t namedMother() const { return motherRelative ? NOT_SAMPLED : mother; }
  std::uint32_t namedFather() const { return fatherRelative ? NOT_SAMPLED : father; }
};

// Everything the search kept for one offspring, in canonical order: both unsampled, mothers
// alone, fathers alone, then pairs by mother and father (each side's candidates before their
// relatives); with their posteriors.
struct Explained {
  std::vector<Hypothesis> hypotheses;
  std::vector<double> posteriors;
  std::size_t best = 0;
  std::optional<std::size_t> runnerUp;  // the likeliest after the best, when anything competed
  std::optional<double> delta;
};

// Fills the posteriors, the best and its delta against the runner-up. `reach`, for a search
// that left out every rival at least that far below the best, caps the delta (which then means
// "at least") and lets the single parents that cannot weigh go.
void weigh(Explained& explained, std::optional<double> reach);

// The loci compared and the per-locus allele distances (BestRow::loci, offsets) of the likeliest
// way the named parents (null: not sampled) explain the offspring's typed loci, added to `a`.
void describe(const ParentageModel& model, const IndexedGenotype* mother,
              const IndexedGenotype* father, const IndexedGenotype& son,
              const std::vector<std::size_t>& typedLoci, BestRow& a);

// Hypothesis `named`'s row of best.tsv for offspring i, genotype `son` typed at `typedLoci`, but
// for its trios: the best, or under a radius the likeliest within it (then outsideRadius, with
// the best as the runner-up and the delta against it).
BestRow assignmentOf(const Explained& explained, std::size_t named, std::size_t i,
                     const Cohort& cohort, const ParentageModel& model, const LocusTables& tables,
                     const IndexedGenotype& son, const std::vector<std::size_t>& typedLoci);
