#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/bestTable.h"
#include "model/problem.h"
#include "stats/bestTrio.h"

class Data;

// The smallest value m such that, of the (value, exact) results with a value of at least m, at
// least `share` are exact; absent when none is.
std::optional<double> thresholdFor(std::vector<std::pair<double, bool>> results, double share);

struct CalibrationOptions {
  int offspring = 10000;
  std::uint64_t seed = 1;
  // The parameters the rows were scored with: the simulated cohort has their unsampled shares
  // and error rate (on parents as well as offspring), and is scored with them.
  ModelParameters parameters;
  // Where settings were given: the cohort is simulated at the estimate with none given and
  // scored with `parameters`, so that a wrong setting cannot certify itself.
  std::optional<ModelParameters> truth;
  std::optional<int> step;
  std::optional<int> radius;  // exclusion first, as the rows were
  // Per locus genotype, the share of simulated loci written missing.
  double missing = 0;
  unsigned threads = 1;
};

// How one level fared: of the simulated rows at or above its promised posterior, how many were
// exact; the threshold it keeps (raised when the share fell short, absent when none reaches it).
struct LevelCheck {
  double promise = 0;
  std::size_t rows = 0;
  std::size_t exact = 0;
  std::optional<double> threshold;
  std::size_t rowsAtThreshold = 0;
  std::size_t exactAtThreshold = 0;

  bool raised() const { return threshold != promise; }
};

// The level of `promise` checked on simulated (posterior, exact) rows.
LevelCheck checkLevel(const std::vector<std::pair<double, bool>>& results, double promise);

struct Calibration {
  // Why no offspring could be simulated (no mother, no father, a locus untyped in every parent);
  // nullopt when the calibration ran.
  std::optional<Problem> problem;
  Thresholds thresholds;
  LevelCheck strict;
  LevelCheck relaxed;
  std::size_t exact = 0;  // every side as the truth
  std::size_t rows = 0;
};

// Simulates offspring of new candidates drawn from the frequencies of `parents` (rows as read,
// mothers first, as many of each sex), with one-step errors at the parameters' rate on every
// written genotype, scores them as the tables are scored, and checks each level against how
// often its rows were exact. The same options give the same result, whatever the threads.
// `parents` has passed makeCohort's checks; `nLoci` and `mothers` are that cohort's
// (Cohort::mothers, which a column after the identifiers may have decided, so the rows'
// identifiers are not asked again).
Calibration calibrate(const Data& parents, std::size_t nLoci, std::size_t mothers,
                      const CalibrationOptions& options);
