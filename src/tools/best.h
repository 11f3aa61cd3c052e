#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/command.h"

struct BestOptions {
  int radius = 0;
  double error = 0.01;
  std::optional<int> step;  // absent: each locus's commonest neighbour difference
  int calibrate = 10000;    // simulated offspring; 0: no calibration, no confidence
  std::uint64_t seed = 1;   // of the calibration
  std::string ids;          // ids.tsv; empty: no name columns
  std::string out = "best.tsv";
};

// Reads parents.PAR and sons.PRO in the working directory and writes the best-supported trio of
// every offspring to options.out. Messages on standard error.
int runBest(const BestOptions& options);

void addBestCommand(CLI::App& app, CommandRun& run);
