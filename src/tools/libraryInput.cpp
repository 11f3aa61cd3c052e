/*
 * Reads the parents' and offspring tables for a command and answers questions about their loci.
 * inputTables lets a stop on bad input pass to its caller, while readInputTables runs it through
 * readOrReport, which turns the stop into a note and an absent result. locusNames and
 * allelesProblem work on tables already read.
 */
#include "tools/libraryInput.h"

#include <optional>
#include <string>

#include "formats/ids.h"
#include "formats/lociTable.h"
#include "input/data.h"
#include "model/stop.h"
#include "stats/alleleFrequencies.h"
#include "stats/parentageModel.h"
#include "tools/command.h"

// Only RunStopped is caught; any other exception goes on to the caller.
bool readOrReport(std::string_view command, const std::function<void()>& read,
                  std::string_view file) {
  std::string message;
  bool readProblem = false;
  try {
    read();
    return true;
  } catch (const RunStopped& stop) {
    message = stop.message;
    readProblem = stop.kind == StopKind::unreadable;
  }
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  // The name is put in front only when the message does not hold it already, so it is not said
  // twice.
  if (!file.empty() && message.find(file) == std::string::npos) {
    message.insert(0, std::string(file) + ": ");
  }
  // The program's reading message names neither file nor line; check finds both.
  if (readProblem) {
    // Continues the message on its own line, which is why the line ends were taken off first.
    message += " parentage-tools check names the file, line and column.";
  }
  note(command, message);
  return false;
}

namespace {

// Three cases: a null `text` reads the named file, a pointer to an empty optional stops the run as
// for a missing file, and a pointer to contents parses those.
std::unique_ptr<Data> tableOf(std::string_view name, const std::optional<std::string>* text,
                              const RunContext& context) {
  const std::string marker(COMMENT_MARKER);
  if (text == nullptr) {
    return std::make_unique<Data>(std::string(name), context.missingCode, marker, context.threads);
  }
  if (!*text) stopRun(StopKind::fileNotFound, notFoundMessage(name));
  return std::make_unique<Data>(
      Data::fromText(**text, context.missingCode, marker, context.threads));
}

}  // namespace

InputTables inputTables(const RunContext& context, const TableTexts* texts) {
  InputTables tables;
  // The parents come first, so when both tables are bad the stop is about the parents.
  tables.parents = tableOf(PARENTS_TABLE, texts != nullptr ? texts->parents : nullptr, context);
  tables.sons = tableOf(SONS_TABLE, texts != nullptr ? texts->sons : nullptr, context);
  // The cohort points into the sons' Data. That object is held by pointer, so moving the
  // InputTables leaves its address, and the cohort, valid.
  tables.cohort = makeCohort(*tables.parents, *tables.sons, context.missingCode);
  return tables;
}

std::optional<InputTables> readInputTables(std::string_view command, const RunContext& context) {
  std::optional<InputTables> tables;
  // No file is named to readOrReport, as two are read and the stop could come from either.
  if (!readOrReport(command, [&] { tables = inputTables(context); })) return std::nullopt;
  return tables;
}

std::optional<Problem> allelesProblem(const Data& parents, const Data& sons, std::size_t nLoci,
                                      const std::vector<std::string>& names) {
  return allelesProblem(locusAlleles(parents.rows, sons.rows, nLoci), names);
}

std::optional<Problem> allelesProblem(const std::vector<LocusAlleles>& loci,
                                      const std::vector<std::string>& names) {
  std::optional<Problem> problem = tooManyAlleles(loci, names);
  if (problem) {
    // Both tables are named because a locus's alleles are counted over parents and offspring
    // together.
    problem->text.insert(0, std::string(PARENTS_TABLE) + ", " + std::string(SONS_TABLE) + ": ");
  }
  return problem;
}

std::vector<std::string> locusNames(std::string_view command, const InputTables& tables,
                                    const IdNames* ids) {
  const std::size_t nLoci = tables.cohort.nLoci;
  std::vector<std::string> names;
  // The first table that lists any loci decides. If its list has the wrong length, the other table
  // is not asked: five names for four loci give a note and then 1 to 4.
  for (const std::string_view table : {PARENTS_TABLE, SONS_TABLE}) {
    std::vector<std::string> listed = tableLocusNames(std::string(table));
    if (listed.empty()) continue;
    if (listed.size() == nLoci) {
      names = std::move(listed);
    } else {
      note(command, std::string(table) + ": its comment line names " +
                        std::to_string(listed.size()) + " loci but the table has " +
                        std::to_string(nLoci) +
                        "; the loci are numbered instead (mend the list after \"loci:\")");
    }
    break;
  }
  if (names.empty()) {
    for (std::size_t k = 1; k <= nLoci; ++k) names.push_back(std::to_string(k));
  }
  // Replaces names one locus at a time, so a locus without an entry keeps its listed name or
  // number. Entries count from 1: k = 0 looks up locus 1.
  if (ids != nullptr) {
    for (std::size_t k = 0; k < nLoci; ++k) {
      if (const std::string* name = ids->find(Role::locus, static_cast<int>(k + 1)))
        names[k] = *name;
    }
  }
  return names;
}
