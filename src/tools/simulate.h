#pragma once

#include <string>

#include "simulate/simulation.h"
#include "tools/command.h"

namespace CLI {
class App;
}

struct SimulateOptions {
  std::string out;
  bool force = false;            // replace tables that are already in `out`
  std::string alleles = "8-20";  // A-B, read into the simulation's allele range
  std::string like;              // a parents table to draw new parents from
  std::string reuseParents;      // a parents table to keep as it is
  int nullLoci = 0;              // read into the simulation's nulls, one share per locus
  double nullFrequency = 0;
  bool knownMothers = false;  // known.tsv: the true mothers as records, `mislabel` of them wrong
  double mislabel = 0;
  // Every other option as the simulator takes it; runSimulate sets its source, table and range.
  SimulationOptions simulation;
};

// Writes OUT/parents.PAR, OUT/sons.PRO and OUT/truth.tsv.
int runSimulate(const SimulateOptions& options, const RunContext& context);
void addSimulateCommand(CLI::App& app, CommandRun& run);
