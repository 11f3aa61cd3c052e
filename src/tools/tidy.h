#pragma once

#include <string>

#include "tools/command.h"

struct TidyOptions {
  std::string ids;        // ids.tsv to add names from; empty for numbers only
  std::string dir = ".";  // where Parent.out and Fam.out are read and the tables written
  // Instead: pedigree.csv from the folder's best.tsv, parents.PAR and sons.PRO.
  bool pedigree = false;
};

// Writes trios.tsv and candidates.tsv into `dir` from its Fam.out and Parent.out, or with
// `pedigree` pedigree.csv (formats/pedigree.h). Both are built
// before either is written; a report that does not parse, or a number ids.tsv lacks, writes
// nothing and returns EXIT_BAD_INPUT.
int runTidy(const TidyOptions& options, const RunContext& context);

void addTidyCommand(CLI::App& app, CommandRun& run);
