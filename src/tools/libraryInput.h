#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assign/cohort.h"
#include "input/data.h"
#include "model/problem.h"
#include "model/runContext.h"
#include "stats/alleleFrequencies.h"

// Runs library code that reads the user's tables and stops the run on bad input. A stop's message
// is said through note, and the result is false; true when `read` returned.
// `file`, when given, is the one table `read` reads, and leads a message that does not name it.
bool readOrReport(std::string_view command, const std::function<void()>& read,
                  std::string_view file = {});

// parents.PAR and sons.PRO of the working directory, read and checked as `parentage` reads them.
struct InputTables {
  std::unique_ptr<Data> parents;
  std::unique_ptr<Data> sons;  // the cohort points into it
  Cohort cohort;
};

// The two tables' contents for a caller that has read them already (nullopt: the file could not be
// opened or read), as a pipe cannot be read twice.
struct TableTexts {
  const std::optional<std::string>* parents = nullptr;
  const std::optional<std::string>* sons = nullptr;
};

// The companion's one reading of the two tables: in the program's order (parents read, sons read,
// then the table checks), with its missing code, on the context's threads. Stops the run as the
// program does, a missing table under the name the program looks for. From `texts` when given,
// else from the working directory.
InputTables inputTables(const RunContext& context, const TableTexts* texts = nullptr);

// inputTables from the working directory, absent after readOrReport has written the stop's
// message.
std::optional<InputTables> readInputTables(std::string_view command, const RunContext& context);

// "parents.PAR, sons.PRO: locus K (NAME) holds N distinct alleles, ..." when a locus of the tables
// is past what the parentage model and the panel's tables hold (tooManyAlleles); nullopt otherwise.
std::optional<Problem> allelesProblem(const Data& parents, const Data& sons, std::size_t nLoci,
                                      const std::vector<std::string>& names = {});
// The same of the tables' alleles counted already (locusAlleles).
std::optional<Problem> allelesProblem(const std::vector<LocusAlleles>& loci,
                                      const std::vector<std::string>& names = {});

class IdNames;
// Per locus: its locus row in ids.tsv, else the list of the tables' comment line, else its
// number. A list of another length is said through note, and the loci are numbered.
std::vector<std::string> locusNames(std::string_view command, const InputTables& tables,
                                    const IdNames* ids);
