/*
 * Scans the two table texts for findings, reviews the rows of both together, and prints the sorted
 * result with a count of problems and warnings. The same texts then go to predictRun, whose answer
 * is the last line of output and alone decides the exit status once the ids file, if given, has
 * been read. On the command line, parsing only fills the options and stores the work in run;
 * nothing is read until that stored call is made.
 */
#include "tools/check.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/textFile.h"
#include "tools/check/runPrediction.h"
#include "tools/check/tableReview.h"
#include "tools/check/tableScan.h"

namespace {

constexpr std::string_view COMMAND = "check";

// Findings of one kind in one file beyond this many are counted, not listed.
constexpr std::size_t SHOWN_PER_KIND = 10;

ScannedTable scanFile(const std::optional<std::string>& text, const std::string& path,
                      unsigned threads) {
  if (text) return scanTable(*text, path, threads);
  // Without a text the caller still gets a table, holding one finding that is not a warning. Its
  // place 0, 0 makes formatFinding leave out line and column, so it prints as "FILE: cannot be
  // opened ...".
  ScannedTable table;
  table.file = path;
  table.findings.push_back(
      {path, 0, 0, false, "open", "cannot be opened for reading; check the name and the folder"});
  return table;
}

// Every finding on both tables; the scanned rows are dropped before the prediction reads the
// texts again.
std::vector<Finding> findingsOf(const CheckOptions& options,
                                const std::optional<std::string>& parentsText,
                                const std::optional<std::string>& sonsText, unsigned threads,
                                const IdNames* names) {
  const ScannedTable parents = scanFile(parentsText, options.parents, threads);
  const ScannedTable sons = scanFile(sonsText, options.sons, threads);
  std::vector<Finding> findings = parents.findings;
  findings.insert(findings.end(), sons.findings.begin(), sons.findings.end());
  // A table that could not be opened has its finding already, and has no rows to set against the
  // other table's.
  if (parents.readable && sons.readable) {
    const std::vector<Finding> review = reviewTables(parents, sons, threads, names);
    findings.insert(findings.end(), review.begin(), review.end());
  }
  return findings;
}

}  // namespace

int runCheck(const CheckOptions& options, const RunContext& context) {
  // Each table read once: a pipe or a process substitution cannot be read twice.
  const std::optional<std::string> parentsText = readWholeFile(options.parents);
  const std::optional<std::string> sonsText = readWholeFile(options.sons);
  std::optional<IdNames> names;
  if (!options.ids.empty()) {
    std::string warning;
    // An ids file that cannot be used ends the command here, before any finding is printed.
    try {
      names.emplace(readIdsFor(options.ids, options.parents, options.sons, warning));
    } catch (const InputError& e) {
      return fail(COMMAND, EXIT_BAD_INPUT, e.what());
    }
    if (!warning.empty()) note(COMMAND, warning);
  }
  // findingsOf gets a bare pointer into names, null when no ids file was given, so names has to
  // stay alive and unchanged during the call.
  std::vector<Finding> findings =
      findingsOf(options, parentsText, sonsText, context.threads, names ? &*names : nullptr);
  // The parents file first, as parentage reads it first, then by place.
  std::stable_sort(findings.begin(), findings.end(), [&](const Finding& a, const Finding& b) {
    const bool aParents = a.file == options.parents;
    const bool bParents = b.file == options.parents;
    if (aParents != bParents) return aParents;
    // Findings at the same place keep the order they were added in, scan before review, because
    // the sort is stable.
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });

  std::map<std::pair<std::string, std::string>, std::size_t> perKind;
  std::size_t stops = 0;
  for (const Finding& f : findings) {
    stops += f.warning ? 0 : 1;
    // The count goes up before the test: of 13 findings of one kind in one file, 10 are printed
    // and the loop below reports "3 more of this kind".
    if (++perKind[{f.file, f.kind}] <= SHOWN_PER_KIND) std::cout << formatFinding(f) << '\n';
  }
  for (const auto& [key, count] : perKind) {
    if (count > SHOWN_PER_KIND) {
      std::cout << key.first << ": " << count - SHOWN_PER_KIND << " more of this kind ("
                << key.second << "), not shown\n";
    }
  }
  std::cout << stops << (stops == 1 ? " problem, " : " problems, ") << findings.size() - stops
            << (findings.size() - stops == 1 ? " warning\n" : " warnings\n");

  const RunPrediction prediction = predictRun(parentsText, sonsText, context);
  std::cout << predictionLine(prediction) << '\n';
  return prediction.stops ? EXIT_BAD_INPUT : EXIT_DONE;
}

void addCheckCommand(CLI::App& app, CommandRun& run) {
  // Shared ownership keeps the fields alive after this function returns, when CLI11 writes the
  // parsed values into them and the stored command reads them.
  auto options = std::make_shared<CheckOptions>();
  CLI::App* command = app.add_subcommand(
      "check", "Find every problem in the two tables, and say what parentage would do");
  command->add_option("--parents", options->parents, "Parents table")->capture_default_str();
  command->add_option("--sons", options->sons, "Offspring table")->capture_default_str();
  command->add_option("--ids", options->ids,
                      "ids.tsv written by convert: rows of one name are one individual (an adult "
                      "of unknown sex, a parent that is also an offspring), not a sample typed "
                      "twice");
  command->callback([options, &run] {
    // run is captured by reference, so it has to outlive the parsing that fires this callback; the
    // options are kept by the stored copy of the pointer.
    run = [options](const RunContext& context) { return runCheck(*options, context); };
  });
}
