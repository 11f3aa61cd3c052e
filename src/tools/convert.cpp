#include "tools/convert.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/lociTable.h"
#include "formats/outputFile.h"
#include "formats/textFile.h"
#include "input/data.h"
#include "tools/convert/csv.h"
#include "tools/convert/genotypeSheet.h"

namespace {

namespace fs = std::filesystem;

constexpr int FIRST_FATHER = MOTHER_ID_LIMIT;
const char* const OUTPUTS[] = {"parents.PAR", "sons.PRO", "ids.tsv"};

std::optional<GenotypeSheet> readSheet(const std::string& file, const SheetLayout& layout,
                                       std::vector<std::string>& problems) {
  try {
    return readGenotypeSheet(readCsv(file), file, layout, problems);
  } catch (const InputError& e) {
    problems.emplace_back(e.what());
    return std::nullopt;
  }
}

std::string lociComment(const GenotypeSheet& sheet) {
  std::string text(LOCI_COMMENT);
  for (const SheetLocus& locus : sheet.loci) text += " " + locus.name;
  return text;
}

void appendRow(std::string& text, const std::vector<int>& alleles,
               const std::vector<std::size_t>& order, std::optional<int> id) {
  bool first = true;
  for (std::size_t locus : order) {
    for (std::size_t k : {2 * locus, 2 * locus + 1}) {
      if (!first) text += ' ';
      text += std::to_string(alleles[k]);
      first = false;
    }
  }
  if (id) text += ' ' + std::to_string(*id);
  text += '\n';
}

// For each parents locus in order, the offspring sheet's locus of that name.
std::vector<std::size_t> matchLoci(const GenotypeSheet& parents, const GenotypeSheet& offspring,
                                   std::vector<std::string>& problems) {
  std::vector<std::size_t> order;
  for (const SheetLocus& p : parents.loci) {
    bool found = false;
    for (std::size_t k = 0; k < offspring.loci.size(); ++k) {
      if (offspring.loci[k].name == p.name) {
        order.push_back(k);
        found = true;
      }
    }
    if (!found) {
      problems.push_back(parents.file + ":1:" + std::to_string(p.first + 1) + ": locus \"" +
                         p.name + "\" is not in " + offspring.file +
                         "; both files need the same loci, under the same names");
    }
  }
  for (const SheetLocus& o : offspring.loci) {
    bool found = false;
    for (const SheetLocus& p : parents.loci) found = found || p.name == o.name;
    if (!found) {
      problems.push_back(offspring.file + ":1:" + std::to_string(o.first + 1) + ": locus \"" +
                         o.name + "\" is not in " + parents.file +
                         "; both files need the same loci, under the same names");
    }
  }
  return order;
}

struct Tables {
  std::string parents;
  std::string sons;
  std::vector<IdEntry> ids;
  int mothers = 0;
  int fathers = 0;
};

Tables buildTables(const GenotypeSheet& parents, const GenotypeSheet& offspring,
                   const std::vector<std::size_t>& order, std::vector<std::string>& problems) {
  Tables t;
  std::vector<std::size_t> own(parents.loci.size());
  for (std::size_t k = 0; k < own.size(); ++k) own[k] = k;
  t.parents = "#mothers (1 up), then fathers (2000 up), from " + parents.file +
              "; names in ids.tsv" + lociComment(parents) + "\n";
  for (Sex sex : {Sex::mother, Sex::father}) {
    for (const SheetIndividual& ind : parents.individuals) {
      if (ind.sex != sex) continue;
      int number = 0;
      if (sex == Sex::mother) {
        number = ++t.mothers;
        if (number == MOTHER_ID_LIMIT) {
          problems.push_back(parents.file + ":" + std::to_string(ind.line) +
                             ":1: a 2000th mother; parentage numbers mothers 1 to 1999, so "
                             "split the mothers into runs of at most 1999");
        }
      } else {
        number = FIRST_FATHER + t.fathers++;
      }
      appendRow(t.parents, ind.alleles, own, number);
      t.ids.push_back({sex == Sex::mother ? Role::mother : Role::father, number, ind.name});
    }
  }
  t.sons = "#offspring 1 up, from " + offspring.file + "; names in ids.tsv" + lociComment(parents) +
           "\n";
  int number = 0;
  for (const SheetIndividual& ind : offspring.individuals) {
    appendRow(t.sons, ind.alleles, order, std::nullopt);
    t.ids.push_back({Role::offspring, ++number, ind.name});
  }
  return t;
}

}  // namespace

int runConvert(const ConvertOptions& options) {
  std::vector<std::string> problems;
  SheetLayout layout;
  layout.idColumn = options.id;
  layout.sexColumn = options.sex;
  layout.missing = options.missing.empty() ? defaultMissingCodes() : options.missing;
  layout.sexRequired = true;
  const std::optional<GenotypeSheet> parents = readSheet(options.parents, layout, problems);
  layout.sexRequired = false;
  const std::optional<GenotypeSheet> offspring = readSheet(options.offspring, layout, problems);

  Tables tables;
  if (parents && offspring) {
    const std::vector<std::size_t> order = matchLoci(*parents, *offspring, problems);
    if (problems.empty()) tables = buildTables(*parents, *offspring, order, problems);
  }
  const fs::path dir = options.out;
  for (const char* name : OUTPUTS) {
    // --force replaces old tables, never the sheets they are made from.
    if (const std::string problem =
            outputOverInput("--out", dir / name, {options.parents, options.offspring});
        !problem.empty()) {
      problems.push_back(problem);
    } else if (const std::string there = alreadyThere(dir / name);
               !options.force && !there.empty()) {
      problems.push_back(there);
    }
  }
  if (!problems.empty()) {
    for (const std::string& p : problems) std::cerr << p << '\n';
    std::cerr << "nothing written\n";
    return EXIT_BAD_INPUT;
  }

  std::error_code error;
  fs::create_directories(dir, error);
  const std::string ids = formatIds(tables.ids);
  // All three or none: a new parents.PAR beside an old ids.tsv would put wrong names on parents.
  std::size_t replaced = 0;
  if (const std::string problem = writeWholeFiles({{dir / OUTPUTS[0], tables.parents},
                                                   {dir / OUTPUTS[1], tables.sons},
                                                   {dir / OUTPUTS[2], ids}},
                                                  &replaced);
      !problem.empty()) {
    std::cerr << problem << (replaced == 0 ? "\nnothing written\n" : "\n");
    return EXIT_BAD_INPUT;
  }
  std::cerr << "wrote " << (dir / "parents.PAR").string() << " (" << tables.mothers << " mothers, "
            << tables.fathers << " fathers), " << (dir / "sons.PRO").string() << " ("
            << offspring->individuals.size() << " offspring) and " << (dir / "ids.tsv").string()
            << "; " << parents->loci.size() << " loci\n";
  return EXIT_DONE;
}

void addConvertCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* command = app.add_subcommand(
      "convert",
      "Turn spreadsheet exports (CSV, semicolon or tab) into parents.PAR, sons.PRO "
      "and ids.tsv");
  command
      ->add_option("--parents", options->parents,
                   "Parents sheet: identifier, sex (F/M) and loci columns")
      ->required();
  command
      ->add_option("--offspring", options->offspring,
                   "Offspring sheet: identifier and the same loci")
      ->required();
  command->add_option("--out", options->out, "Folder for the three tables")->capture_default_str();
  command->add_flag("--force", options->force, "Replace tables that are already there");
  command->add_option("--id", options->id, "Identifier column (default: the first column)");
  command->add_option("--sex", options->sex, "Sex column of the parents, in any case")
      ->capture_default_str();
  command
      ->add_option("--missing", options->missing,
                   "Codes for a missing allele, comma-separated, besides an empty cell "
                   "(default: NA,?,0,-9,-99)")
      ->delimiter(',');
  command->callback([options, &run] { run = [options] { return runConvert(*options); }; });
}
