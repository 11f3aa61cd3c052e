#pragma once

#include <string>

#include "input/data.h"
#include "tools/command.h"

struct CheckOptions {
  std::string parents = std::string(PARENTS_TABLE);
  std::string sons = std::string(SONS_TABLE);
  std::string ids;  // ids.tsv; empty: none, and every row is an individual of its own
};

// Writes every finding on both tables to standard output, one per line as
// "FILE:LINE:COLUMN: what; what to do", then a count, and last what parentage would do with
// them. EXIT_BAD_INPUT exactly when parentage would stop.
int runCheck(const CheckOptions& options, const RunContext& context);

void addCheckCommand(CLI::App& app, CommandRun& run);
