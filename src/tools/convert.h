#pragma once

#include <string>
#include <vector>

#include "tools/command.h"

struct ConvertOptions {
  std::string parents;    // spreadsheet export of the candidate parents
  std::string offspring;  // spreadsheet export of the offspring
  std::string out = ".";  // where parents.PAR, sons.PRO and ids.tsv go
  bool force = false;     // replace tables that are already there
  std::string id;         // identifier column; empty: the first column
  std::string sex = "sex";
  std::vector<std::string> missing;  // empty: the default codes
};

// Writes parents.PAR (mothers numbered 1, 2, ... then fathers 2000, 2001, ..., each in file
// order), sons.PRO (offspring in file order) and ids.tsv (the names behind the numbers). Every
// fault found goes to standard error as "FILE:LINE:COLUMN: what; what to do"; then nothing is
// written and the result is EXIT_BAD_INPUT.
int runConvert(const ConvertOptions& options);

void addConvertCommand(CLI::App& app, CommandRun& run);
