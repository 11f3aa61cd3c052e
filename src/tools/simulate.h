#pragma once

#include <cstdint>
#include <string>

#include "tools/command.h"

namespace CLI {
class App;
}

struct SimulateOptions {
  std::string out;
  bool force = false;  // replace tables that are already in `out`
  std::uint64_t seed = 0;
  int loci = 10;
  std::string alleles = "8-20";
  int step = 2;
  int mothers = 0;
  int fathers = 0;
  std::string like;
  std::string reuseParents;
  int offspring = 0;
  int pairs = 0;
  int sibs = 1;
  double error = 0;
  int shift = 1;
  double missing = 0;
  double unsampledMothers = 0;
  double unsampledFathers = 0;
  int nullLoci = 0;
  double nullFrequency = 0;
};

// Writes OUT/parents.PAR, OUT/sons.PRO and OUT/truth.tsv.
int runSimulate(const SimulateOptions& options);
void addSimulateCommand(CLI::App& app, CommandRun& run);
