#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

struct InputTables;
struct BestRow;
class IdNames;

// loci's table of `tables` as --tsv writes it by default (the candidate parents' genotypes),
// header first, with best's columns when `best` is given (its rows, read from `bestFile`);
// throws InputError for a best.tsv of other tables.
std::vector<std::vector<std::string>> lociTableRows(const InputTables& tables, const IdNames* ids,
                                                    const std::vector<BestRow>* best,
                                                    const std::string& bestFile, std::uint64_t seed,
                                                    unsigned threads);

// Reads parents.PAR and sons.PRO in the working directory and writes one row of panel statistics
// per locus, then the all-loci row, to standard output. Messages on standard error.
int runLoci(const LociOptions& options, const RunContext& context);

void addLociCommand(CLI::App& app, CommandRun& run);
