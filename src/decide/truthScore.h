#pragma once

// How the trios of a run compare with the truth of a simulated cohort: what `score` prints for
// one run and `sweep` for each radius, counted in one place.

#include <cstdint>
#include <vector>

#include "formats/reports.h"
#include "formats/trio.h"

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

// One offspring's best trio; mother and father 0 when it is left unassigned.
struct BestPick : Trio {
  int trios = 0;  // the offspring's compatible trios at best's radius
};

struct BestCounts {
  int exact = 0;  // of the offspring with both parents sampled
  int wrong = 0;
  int unassigned = 0;
  int unsampledAssigned = 0;  // a wrong answer: the true trio is not in the tables
  int unsampledUnassigned = 0;
};

// Entry i counts the trios of offspring i + 1; every trio's offspring must be in 1..offspring.
std::vector<int> triosPerOffspring(const std::vector<FamilyTrio>& trios, int offspring);
// Offspring are numbered 1..offspring; every trio's offspring must be in that range.
TrioCounts countTrios(const std::vector<FamilyTrio>& trios, int offspring);
// truth[i] is offspring i + 1's; every trio's offspring must be within it.
TruthCounts scoreTrios(const std::vector<FamilyTrio>& trios, const std::vector<Trio>& truth);
// An offspring without a pick counts as unassigned.
BestCounts scoreBest(const std::vector<BestPick>& picks, const std::vector<Trio>& truth);
