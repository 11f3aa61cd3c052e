#pragma once

// How the trios of a run compare with the truth of a simulated cohort: what `score` prints for
// one run and `sweep` for each radius, counted in one place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/bestTable.h"
#include "formats/reports.h"
#include "formats/trio.h"
#include "formats/truth.h"

struct TrioCounts {
  int offspring = 0;
  int noTrio = 0;
  int oneTrio = 0;
  int severalTrios = 0;
  std::int64_t trios = 0;
};

struct TruthCounts {
  int sampled = 0;   // both true parents are in parents.PAR
  int listed = 0;    // ... and the true trio is among the trios
  int only = 0;      // ... as the only one
  int noneTrue = 0;  // ... trios, none of them true
  int noTrio = 0;
  int unsampled = 0;  // a true parent is not in parents.PAR, so every trio is wrong
  int unsampledWithTrio = 0;
  int unsampledNoTrio = 0;
};

// best.tsv against the truth. Every offspring is exactly one of exact, wrong and partial; by the
// shape of its row, trio rows (both sides named), partial rows (one side) and empty rows.
struct BestCounts {
  int exact = 0;    // every side as the truth: each named parent true, each empty side unsampled
  int wrong = 0;    // a named parent is not the true one (or the true one is unsampled)
  int partial = 0;  // no named parent wrong, but a sampled true parent left out
  int trioRows = 0;
  int trioExact = 0;
  int partialRows = 0;
  int partialRight = 0;  // the named parent true and the other true parent indeed unsampled
  int emptyRows = 0;
  int emptyRight = 0;  // both true parents indeed unsampled
  int strictRows = 0;
  int strictExact = 0;
  // With recorded parents (best --known): the rows that keep every record, the rows that reject
  // one, and of each the exact ones (a rejected row exact: the record was wrong, the row right).
  int keptRows = 0;
  int keptExact = 0;
  int rejectedRows = 0;
  int rejectedExact = 0;
};

// "Same unsampled parent" on one side, over pairs of offspring: the pairs whose true parent of that
// sex is one unsampled individual, the pairs best.tsv puts in one family of an inferred unsampled
// parent (one label in mother_family or father_family), and the pairs both say. Precision is
// agreeing / inferred, recall agreeing / truePairs.
struct SibshipCounts {
  std::int64_t truePairs = 0;
  std::int64_t inferredPairs = 0;
  std::int64_t agreeing = 0;
};
// truth[i] is offspring i + 1's; picks as in scoreBest.
SibshipCounts scoreSibships(const std::vector<BestRow>& picks, const std::vector<TruthRow>& truth,
                            Sex sex);

// Entry i counts the trios of offspring i + 1; every trio's offspring must be in 1..offspring.
std::vector<int> triosPerOffspring(const std::vector<FamilyTrio>& trios, int offspring);
// Offspring are numbered 1..offspring; every trio's offspring must be in that range.
TrioCounts countTrios(const std::vector<FamilyTrio>& trios, int offspring);
// truth[i] is offspring i + 1's; every trio's offspring must be within it.
TruthCounts scoreTrios(const std::vector<FamilyTrio>& trios, const std::vector<Trio>& truth);
class IdNames;

// Rows as the individuals they name: where a named parent is, by `names`, the individual of a
// true parent on the other side (an adult of unknown sex is a mother row and a father row), the
// row is given the truth's numbers for it, so that scoreBest counts individuals, not rows.
// truth[i] is offspring i + 1's.
std::vector<BestRow> byIndividual(std::vector<BestRow> picks, const std::vector<Trio>& truth,
                                  const IdNames& names);

// An offspring without a row counts as an empty row.
BestCounts scoreBest(const std::vector<BestRow>& picks, const std::vector<Trio>& truth);
