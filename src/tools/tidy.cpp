/*
 * Turns the reports in one folder into tables for other programs. By default it reads the family
 * and parent reports, checks that their radii agree, builds two tab-separated tables as strings
 * and writes them in one call. With the pedigree option it starts from the table of best trios and
 * the two input tables instead, and writes one pedigree file. In both modes names are loaded first
 * when an ids file is given, an InputError becomes a message and EXIT_BAD_INPUT, and writing comes
 * last, so a failed read writes nothing.
 */
#include "tools/tidy.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>

#include "formats/bestReader.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/outputFile.h"
#include "formats/pedigree.h"
#include "formats/reports.h"
#include "formats/textFile.h"
#include "model/tables.h"
#include "report/reportFormat.h"
#include "tools/libraryInput.h"

namespace {

constexpr std::string_view COMMAND = "tidy";
constexpr std::string_view TRIOS_FILE = "trios.tsv";
constexpr std::string_view CANDIDATES_FILE = "candidates.tsv";

namespace fs = std::filesystem;

// The name of one individual, or an InputError at the report line that names it.
const std::string& nameOf(const IdNames& names, Role role, int number, const std::string& report,
                          std::size_t line, const std::string& idsFile) {
  const std::string* name = names.find(role, number);
  if (name == nullptr) {
    // The error points at the report's line, where the unknown number stands, and names the ids
    // file only in the text.
    throw InputError(report, line,
                     std::string(roleName(role)) + " " + std::to_string(number) + " is not in " +
                         idsFile + "; use the ids.tsv that convert wrote with these tables");
  }
  return *name;
}

std::string triosTable(const FamilyReport& fam, const std::optional<IdNames>& names,
                       const std::string& report, const std::string& idsFile) {
  std::string text = "offspring\tmother\tfather\tmissing";
  // The header and the rows test the same `names`, so a row has either four fields or seven, as
  // its header does.
  text += names ? "\toffspring_name\tmother_name\tfather_name\n" : "\n";
  for (const FamilyTrio& t : fam.trios) {
    text += std::to_string(t.offspring) + '\t' + std::to_string(t.mother) + '\t' +
            std::to_string(t.father) + '\t' + (t.missing ? '1' : '0');
    if (names) {
      // The order offspring, mother, father must match the name columns of the header; the role
      // picks which set of numbers the name is looked up in.
      for (const auto& [role, number] :
           {std::pair{Role::offspring, t.offspring}, std::pair{Role::mother, t.mother},
            std::pair{Role::father, t.father}}) {
        text += '\t';
        text += nameOf(*names, role, number, report, t.line, idsFile);
      }
    }
    text += '\n';
  }
  return text;
}

std::string candidatesTable(const ParentReport& parents, const std::optional<IdNames>& names,
                            const std::string& report, const std::string& idsFile) {
  std::string text = "offspring\tsex\tcandidate\tsphere\ttag";
  text += names ? "\toffspring_name\tcandidate_name\n" : "\n";
  for (const Candidate& c : parents.candidates) {
    text += std::to_string(c.offspring);
    text += '\t';
    text += sexName(c.sex);
    text += '\t';
    text += std::to_string(c.id);
    text += '\t';
    // Sphere and tag are two renderings of the same c.tag, so the two columns cannot disagree.
    text += sphereName(c.tag);
    text += '\t';
    text += tagText(c.tag);
    if (names) {
      // A candidate's number is looked up under the role its sex gives; a mother's number searched
      // among the fathers could miss or find someone else.
      const Role role = c.sex == Sex::mother ? Role::mother : Role::father;
      text += '\t';
      text += nameOf(*names, Role::offspring, c.offspring, report, c.line, idsFile);
      text += '\t';
      text += nameOf(*names, role, c.id, report, c.line, idsFile);
    }
    text += '\n';
  }
  return text;
}

// Fam.out and Parent.out of one run share its radius; Fam.out without trios states none.
void checkOneRadius(const FamilyReport& fam, const ParentReport& parents,
                    const std::string& famFile, const std::string& parentFile) {
  // An absent radius on either side passes: with 2 and nothing the check is silent, with 2 and 4
  // it throws.
  if (fam.radius && parents.radius && *fam.radius != *parents.radius) {
    throw InputError(famFile, 1,
                     "radius " + std::to_string(*fam.radius) + ", but " + parentFile +
                         " has radius " + std::to_string(*parents.radius) +
                         ": the reports come from different runs; run parentage again");
  }
}

// Builds the pedigree in stages: names and best rows, then the input tables, then the check that
// both describe equally many offspring, then the text, and last the file. Each stage returns
// EXIT_BAD_INPUT on failure, so the later ones may rely on what the earlier ones filled.
int runPedigree(const TidyOptions& options, const RunContext& context) {
  const fs::path dir = options.dir;
  const fs::path bestPath = dir / BEST_FILE;
  std::optional<IdNames> names;
  BestRows best;
  try {
    if (!options.ids.empty()) {
      std::string warning;
      names.emplace(readIdsFor(options.ids, dir / PARENTS_TABLE, dir / SONS_TABLE, warning));
      if (!warning.empty()) note(COMMAND, warning);
    }
    best = readBestRows(bestPath);
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }
  // The candidates are the founders, so the tables are read as best read them.
  const std::optional<std::string> parentsText = readWholeFile(dir / PARENTS_TABLE);
  const std::optional<std::string> sonsText = readWholeFile(dir / SONS_TABLE);
  // Holds the addresses of the two locals above, which must therefore live until inputTables has
  // run.
  const TableTexts texts{&parentsText, &sonsText};
  std::optional<InputTables> tables;
  // `tables` is filled inside the lambda, so it may be dereferenced only once readOrReport has
  // returned true.
  if (!readOrReport(COMMAND, [&] { tables = inputTables(context, &texts); })) {
    return EXIT_BAD_INPUT;
  }
  const Cohort& cohort = tables->cohort;
  // best.tsv has one row per offspring, so a different count, say 2 rows against 3 sons, shows
  // that it was made from other tables. Equal counts pass here even if the contents differ.
  if (best.rows.size() != cohort.sonCount()) {
    return fail(COMMAND, EXIT_BAD_INPUT,
                bestPath.string() + ": has " + std::to_string(best.rows.size()) + " offspring, " +
                    std::string(SONS_TABLE) + " " + std::to_string(cohort.sonCount()) +
                    "; give the best.tsv made from these tables");
  }
  PedigreeCandidates candidates;
  // The parents lie mothers first, and cohort.mothers is their number: with 2 mothers among 4
  // parents, positions 0 and 1 go to the mothers and 2 and 3 to the fathers.
  for (std::size_t p = 0; p < cohort.parents.size(); ++p) {
    (p < cohort.mothers ? candidates.mothers : candidates.fathers).push_back(cohort.parents[p].id);
  }
  std::string pedigree;
  try {
    // A null pointer stands for no ids file. The two file names passed along are there for error
    // messages.
    pedigree = pedigreeTable(best.rows, candidates, names ? &*names : nullptr, bestPath.string(),
                             options.ids);
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }
  if (const std::optional<Problem> problem = writeWholeFiles({{dir / PEDIGREE_FILE, pedigree}})) {
    return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }
  return EXIT_DONE;
}

}  // namespace

int runTidy(const TidyOptions& options, const RunContext& context) {
  if (options.pedigree) return runPedigree(options, context);
  const fs::path dir = options.dir;
  const fs::path famPath = dir / FAMILY_REPORT;
  const fs::path parentPath = dir / PARENT_REPORT;
  // Declared outside the try block, because the finished texts are written after it, once nothing
  // more can fail to parse.
  std::string trios;
  std::string candidates;
  try {
    std::optional<IdNames> names;
    if (!options.ids.empty()) {
      // parentage runs where its tables are, so they lie beside the reports.
      std::string warning;
      names.emplace(readIdsFor(options.ids, dir / PARENTS_TABLE, dir / SONS_TABLE, warning));
      if (!warning.empty()) note(COMMAND, warning);
    }
    const FamilyReport fam = readFamilyReport(famPath);
    const ParentReport parents = readParentReport(parentPath);
    // Must come before the tables are built, or rows of two different runs would be paired.
    checkOneRadius(fam, parents, famPath.string(), parentPath.string());
    trios = triosTable(fam, names, famPath.string(), options.ids);
    candidates = candidatesTable(parents, names, parentPath.string(), options.ids);
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }
  // Both or neither, so that the two tables always come from the same run.
  if (const std::optional<Problem> problem =
          writeWholeFiles({{dir / TRIOS_FILE, trios}, {dir / CANDIDATES_FILE, candidates}})) {
    return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }
  return EXIT_DONE;
}

void addTidyCommand(CLI::App& app, CommandRun& run) {
  // Shared ownership keeps the options alive after this function returns: CLI11 fills them while
  // parsing, and the callbacks below hold copies of the pointer.
  auto options = std::make_shared<TidyOptions>();
  CLI::App* command = app.add_subcommand(
      "tidy",
      "Turn Fam.out and Parent.out into the tables trios.tsv and candidates.tsv, or best.tsv "
      "into pedigree.csv");
  command->add_flag("--pedigree", options->pedigree,
                    "Write pedigree.csv (id,mother,father) from best.tsv instead: the candidates "
                    "as founders, then the offspring, a parent where its row has a confidence "
                    "level");
  command->add_option("--ids", options->ids,
                      "ids.tsv written by convert: adds the names in extra columns");
  command
      ->add_option("--dir", options->dir,
                   "Folder holding the reports; the tables are written there too")
      ->capture_default_str();
  // Parsing only stores the work in `run`; the caller starts it later, when it has a context.
  // `run` is captured by reference and must outlive the parse.
  command->callback([options, &run] {
    run = [options](const RunContext& context) { return runTidy(*options, context); };
  });
}
