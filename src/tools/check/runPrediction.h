#pragma once

// What parentage would do with two tables, found by running its own reading and table checks in
// process, so that the answer agrees with the program by construction.

#include <optional>
#include <string>

#include "model/runContext.h"

struct RunPrediction {
  bool stops = false;
  std::string message;  // what parentage would print, line end included, when it stops
  std::size_t offspring = 0;
  std::size_t mothers = 0;
  std::size_t fathers = 0;
  std::size_t loci = 0;
};

// The two tables' texts, read once by the caller (nullopt: the file could not be opened or
// read), are read as parentage reads parents.PAR and sons.PRO, and a missing one is reported
// under the name parentage looks for. Report files are not considered.
RunPrediction predictRun(const std::optional<std::string>& parents,
                         const std::optional<std::string>& sons, const RunContext& context);

// "parentage would stop: <message>" or "parentage would run: N offspring, M mothers, F fathers,
// L loci", without a line end.
std::string predictionLine(const RunPrediction& prediction);
