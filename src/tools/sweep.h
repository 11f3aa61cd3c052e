#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/problem.h"
#include "tools/command.h"

namespace CLI {
class App;
}

struct SweepOptions {
  std::string radii;                 // "0,2,4" or "0-10:2", items may be mixed: "0-4:2,8"
  std::optional<std::string> truth;  // truth.tsv
  std::optional<std::string> plot;   // SVG to write
  bool best = false;                 // score every offspring's best trio as best does (needs truth)
  bool tsv = false;
};

// Runs both passes of the program on parents.PAR and sons.PRO in the working directory at each
// radius, writing no report, and prints one row of counts per radius and a suggested radius (on
// standard error with --tsv, so that standard output stays a table).
int runSweep(const SweepOptions& options, const RunContext& context);
void addSweepCommand(CLI::App& app, CommandRun& run);

// Reads LIST into `radii`, ascending and distinct. Nullopt when it reads; else what is wrong, in
// words that name the faulty item.
std::optional<Problem> radiiProblem(const std::string& list, std::vector<int>& radii);
