#include "tools/best.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/trioSearch.h"
#include "formats/bestTable.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/outputFile.h"
#include "formats/textFile.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/genotype.h"
#include "model/parallel.h"
#include "model/trios.h"
#include "stats/bestTrio.h"
#include "stats/calibration.h"
#include "tools/libraryInput.h"
#include "tools/seedOption.h"
#include "tools/textTable.h"

namespace {

constexpr char PREFIX[] = "parentage-tools best: ";
constexpr int MAX_CALIBRATION = 1000000;
constexpr double MIN_ERROR = 1e-9;

std::string optionsProblem(const BestOptions& o) {
  if (o.radius < 0) return "--radius must be 0 or more";
  // Without errors a trio that needs one would score minus infinity; far below the floor, the
  // product of two error terms over two unrelated ones underflows to 0 / 0 before its log.
  if (!(o.error >= MIN_ERROR && o.error < 1)) return "--error must be at least 1e-9 and below 1";
  if (o.step && *o.step < 1) return "--step must be 1 or more";
  if (o.calibrate < 0) return "--calibrate must be 0 or more";
  // The simulated cohort is held whole; a hundred times the default is plenty for the thresholds.
  if (o.calibrate > MAX_CALIBRATION) {
    return "--calibrate must be at most " + std::to_string(MAX_CALIBRATION);
  }
  if (o.out.empty()) return "--out needs a file name";
  return "";
}

// The share of offspring loci with a missing allele, which the calibration's offspring get too.
double missingShare(const Data& sons) {
  std::size_t loci = 0;
  std::size_t missing = 0;
  const std::size_t width = 2 * static_cast<std::size_t>(sons.nLoci);
  for (const std::vector<int>& row : sons.rows) {
    for (std::size_t c = 0; c + 1 < width; c += 2) {
      ++loci;
      missing += row[c] == MISSING_VALUE || row[c + 1] == MISSING_VALUE;
    }
  }
  return loci == 0 ? 0 : static_cast<double>(missing) / static_cast<double>(loci);
}

std::string thresholdText(const std::optional<double>& threshold) {
  if (!threshold) return "never reached";
  return "margin >= " + lodText(*threshold);
}

// The thresholds in words. For an offspring with a single trio the margin is its lod, so on a
// strong panel a threshold can be far below 0: it then only says that every simulated best trio
// passes, which the last line spells out.
std::string calibrationText(const Calibration& c, int offspring, std::uint64_t seed) {
  std::ostringstream text;
  text << PREFIX << "calibration on " << offspring << " simulated offspring (seed " << seed
       << "): " << c.exact << " exact, " << c.wrong << " wrong, " << c.unassigned << " unassigned\n"
       << PREFIX << "strict (95% exact): " << thresholdText(c.thresholds.strict)
       << "; relaxed (80% exact): " << thresholdText(c.thresholds.relaxed)
       << " (margin: delta, or lod for an offspring with a single trio)\n";
  const auto takesAll = [&c](const std::optional<double>& t) { return t && t == c.lowest; };
  const bool strict = takesAll(c.thresholds.strict);
  const bool relaxed = takesAll(c.thresholds.relaxed);
  if (strict || relaxed) {
    const std::size_t assigned = c.exact + c.wrong;
    text << PREFIX << lodText(*c.lowest) << " is the lowest margin of the " << assigned
         << " simulated best trios, and " << fixed(100.0 * c.exact / assigned, 1)
         << "% of them are exact: " << (strict ? "both levels take" : "relaxed takes")
         << " every best trio\n";
  }
  return text.str();
}

}  // namespace

int runBest(const BestOptions& options) {
  if (const std::string problem = optionsProblem(options); !problem.empty()) {
    std::cerr << PREFIX << problem << '\n';
    return EXIT_USAGE;
  }
  if (const std::string problem = outputOverInput(
          "--out", options.out, {std::string(PARENTS_TABLE), std::string(SONS_TABLE), options.ids});
      !problem.empty()) {
    std::cerr << PREFIX << problem << '\n';
    return EXIT_USAGE;
  }
  if (!canBeWritten(options.out)) {
    std::cerr << PREFIX << cannotBeWritten(options.out) << '\n';
    return EXIT_BAD_INPUT;
  }
  std::optional<IdNames> names;
  try {
    if (!options.ids.empty()) names.emplace(readIds(options.ids));
  } catch (const InputError& e) {
    std::cerr << PREFIX << e.what() << '\n';
    return EXIT_BAD_INPUT;
  }

  const unsigned threads = threadCountFrom(std::getenv("PARENTAGE_THREADS"));
  std::optional<InputTables> tables = readInputTables("best");
  if (!tables) return EXIT_BAD_INPUT;
  const std::unique_ptr<Data>& parents = tables->parents;
  const std::unique_ptr<Data>& sons = tables->sons;
  const Cohort& cohort = tables->cohort;

  const ModelOptions model{options.error, options.step};
  std::vector<BestAssignment> assignments;
  {
    const Classification classes = classifyCohort(cohort, options.radius, threads);
    const Trios trios = findTrios(cohort, classes, threads);
    const Likelihood likelihood = tableModel(parents->rows, sons->rows, cohort.nLoci, model);
    assignments = bestAssignments(cohort, classes, trios, likelihood, threads);
  }

  Thresholds thresholds;
  if (options.calibrate > 0) {
    CalibrationOptions calibration;
    calibration.offspring = options.calibrate;
    calibration.seed = options.seed;
    calibration.radius = options.radius;
    calibration.model = model;
    calibration.missing = missingShare(*sons);
    calibration.threads = threads;
    const Calibration result = calibrate(*parents, cohort.mothers, calibration);
    thresholds = result.thresholds;
    if (!result.problem.empty()) {
      std::cerr << PREFIX << "no calibration, so no confidence: " << result.problem << '\n';
    } else {
      std::cerr << calibrationText(result, options.calibrate, options.seed);
    }
  }

  std::string table;
  try {
    table = bestTable(assignments, thresholds, names ? &*names : nullptr, options.ids);
  } catch (const InputError& e) {
    std::cerr << PREFIX << e.what() << '\n';
    return EXIT_BAD_INPUT;
  }
  if (const std::string problem = writeWholeFile(options.out, table); !problem.empty()) {
    std::cerr << PREFIX << problem << '\n';
    return EXIT_BAD_INPUT;
  }
  return EXIT_DONE;
}

void addBestCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<BestOptions>();
  CLI::App* command = app.add_subcommand(
      "best", "Score every compatible trio of each offspring and write the best to best.tsv");
  command->add_option("--radius", options->radius, "radius of the trio search, as in parentage")
      ->required();
  command->add_option("--error", options->error, "per allele, the share of typing errors")
      ->capture_default_str();
  command->add_option("--step", options->step,
                      "ladder step of every locus (default: each locus's commonest gap)");
  command
      ->add_option("--calibrate", options->calibrate,
                   "offspring to simulate for the confidence thresholds; 0: none")
      ->capture_default_str();
  addSeedOption(*command, options->seed, "seed of the calibration")->capture_default_str();
  command->add_option("--ids", options->ids, "ids.tsv written by convert: adds the names");
  command->add_option("--out", options->out, "file to write")->capture_default_str();
  command->callback([&run, options] { run = [options] { return runBest(*options); }; });
}
