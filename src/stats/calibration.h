#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stats/bestTrio.h"

class Data;

// Margins (BestAssignment::margin) at and above which the simulated best trios were exact often
// enough; absent when no margin reaches the share.
struct Thresholds {
  std::optional<double> strict;   // 95% exact
  std::optional<double> relaxed;  // 80% exact
};

inline constexpr double STRICT_SHARE = 0.95;
inline constexpr double RELAXED_SHARE = 0.80;

// The smallest margin m such that, of the (margin, exact) results with a margin of at least m,
// at least `share` are exact; absent when none is.
std::optional<double> thresholdFor(std::vector<std::pair<double, bool>> results, double share);

// "strict", "relaxed" or "" for a best trio; "" for a single parent.
std::string_view confidenceOf(const BestAssignment& assignment, const Thresholds& thresholds);

struct CalibrationOptions {
  int offspring = 10000;
  std::uint64_t seed = 1;
  int radius = 0;
  ModelOptions model;
  // Per locus genotype, the share of simulated offspring loci written missing.
  double missing = 0;
  // Shares of simulated offspring whose true mother, father, is left out, so that wrong
  // candidates compete.
  double unsampled = 0.10;
  unsigned threads = 1;
};

struct Calibration {
  // Why no offspring could be simulated (no mother, no father, a locus untyped in every parent);
  // empty when the calibration ran.
  std::string problem;
  Thresholds thresholds;
  // The smallest margin of a simulated best trio: a threshold there takes every one of them.
  std::optional<double> lowest;
  std::size_t exact = 0;
  std::size_t wrong = 0;
  std::size_t unassigned = 0;
};

// Simulates offspring of the candidates in `parents` (rows as read, mothers first), with errors
// of one ladder step at the model's rate, scores them as the tables are scored, and sets the
// thresholds from how often the best trio was the true one. The same options give the same
// result, whatever the threads. `parents` needs nLoci set by makeCohort, whose checks it has
// passed; `mothers` is that cohort's count (Cohort::mothers), which a column after the
// identifiers may have decided, so the rows' identifiers are not asked again.
Calibration calibrate(const Data& parents, std::size_t mothers, const CalibrationOptions& options);
