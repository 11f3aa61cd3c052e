#include "tools/tidy.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>

#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/outputFile.h"
#include "formats/reports.h"
#include "model/tables.h"
#include "report/reportFormat.h"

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
    throw InputError(report, line,
                     std::string(roleName(role)) + " " + std::to_string(number) + " is not in " +
                         idsFile + "; use the ids.tsv that convert wrote with these tables");
  }
  return *name;
}

std::string triosTable(const FamilyReport& fam, const std::optional<IdNames>& names,
                       const std::string& report, const std::string& idsFile) {
  std::string text = "offspring\tmother\tfather\tmissing";
  text += names ? "\toffspring_name\tmother_name\tfather_name\n" : "\n";
  for (const FamilyTrio& t : fam.trios) {
    text += std::to_string(t.offspring) + '\t' + std::to_string(t.mother) + '\t' +
            std::to_string(t.father) + '\t' + (t.missing ? '1' : '0');
    if (names) {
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
    text += sphereName(c.tag);
    text += '\t';
    text += tagText(c.tag);
    if (names) {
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
  if (fam.radius && parents.radius && *fam.radius != *parents.radius) {
    throw InputError(famFile, 1,
                     "radius " + std::to_string(*fam.radius) + ", but " + parentFile +
                         " has radius " + std::to_string(*parents.radius) +
                         ": the reports come from different runs; run parentage again");
  }
}

}  // namespace

int runTidy(const TidyOptions& options, const RunContext& /*context*/) {
  const fs::path dir = options.dir;
  const fs::path famPath = dir / FAMILY_REPORT;
  const fs::path parentPath = dir / PARENT_REPORT;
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
  auto options = std::make_shared<TidyOptions>();
  CLI::App* command = app.add_subcommand(
      "tidy", "Turn Fam.out and Parent.out into the tables trios.tsv and candidates.tsv");
  command->add_option("--ids", options->ids,
                      "ids.tsv written by convert: adds the names in extra columns");
  command
      ->add_option("--dir", options->dir,
                   "Folder holding the reports; the tables are written there too")
      ->capture_default_str();
  command->callback([options, &run] {
    run = [options](const RunContext& context) { return runTidy(*options, context); };
  });
}
