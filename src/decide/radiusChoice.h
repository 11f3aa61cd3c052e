#pragma once

#include <string>
#include <vector>

#include "decide/truthScore.h"

// The counts of one radius of a sweep; `truth` only when a truth was given, `best` when the
// best trios were scored against it too.
struct SweepRow {
  int radius = 0;
  TrioCounts counts;
  std::int64_t candidates = 0;
  bool hasTruth = false;
  TruthCounts truth;
  bool hasBest = false;
  BestCounts best;
};

struct RadiusChoice {
  int radius = 0;
  std::string reason;
};

// Rows ascending by radius, at least one. With a truth: the radius with the most offspring whose
// best trio (when scored) or else only trio is the true one, the smallest on a tie. Without, the
// smaller of: the radius before the first step where the trios beyond one per offspring (wrong
// whatever the truth) grow by more than the offspring with a trio; the smallest radius past which
// the share of offspring with at least one trio grows by less than one point at every step of the
// rest of the list. The last radius, when neither settles before it, says so.
RadiusChoice chooseRadius(const std::vector<SweepRow>& rows);
