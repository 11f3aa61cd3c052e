#pragma once

#include <cstdint>
#include <string>

#include "tools/command.h"

namespace CLI {
class App;
}

struct LociOptions {
  bool tsv = false;
  std::string ids;   // ids.tsv; empty: not read
  std::string best;  // best.tsv; empty: no columns from it
  std::uint64_t seed = 1;
  std::string individuals = "parents";  // whose genotypes: parents, offspring or all
};

// Reads parents.PAR and sons.PRO in the working directory and writes one row of panel statistics
// per locus, then the all-loci row, to standard output. Messages on standard error.
int runLoci(const LociOptions& options, const RunContext& context);

void addLociCommand(CLI::App& app, CommandRun& run);
