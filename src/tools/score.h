#pragma once

#include <string>

#include "tools/command.h"

namespace CLI {
class App;
}

struct ScoreOptions {
  std::string truth;
  std::string dir = ".";  // where Fam.out (and best.tsv, when there) are read
  bool tsv = false;
  std::string ids;  // ids.tsv: rows of one name are one individual, scored as such
};

// Prints how the trios of DIR/Fam.out, and the best trios of DIR/best.tsv when it exists, compare
// with a simulated cohort's truth.
int runScore(const ScoreOptions& options, const RunContext& context);
void addScoreCommand(CLI::App& app, CommandRun& run);
