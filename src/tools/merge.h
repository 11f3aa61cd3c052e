#pragma once

#include <string>
#include <vector>

#include "formats/bestTable.h"
#include "tools/command.h"

struct MergeOptions {
  std::vector<std::string> shards;  // the tables best --shard wrote, each with its account
  std::string out = std::string(BEST_FILE);
};

// Joins the shards' tables into options.out, in offspring order, and their accounts into its
// account, both together: the table a single run of best writes, byte for byte. Shards of other
// tables or parameters, and a missing or doubled shard, write nothing and name the files.
int runMerge(const MergeOptions& options, const RunContext& context);

void addMergeCommand(CLI::App& app, CommandRun& run);
