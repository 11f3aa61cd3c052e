/*
 * Turns the options of the simulate command into checked simulator settings and writes a cohort's
 * tables from them. addSimulateCommand binds the options to a shared SimulateOptions and leaves in
 * `run` a closure that calls runSimulate later. runSimulate works on a copy of the simulator
 * settings: it checks the options, reads the parents table if one is named, looks for tables
 * already there and for disk space, and writes after these checks have passed. provenance puts the
 * options into one line, which counts in the size estimate and goes out with the files. The
 * recorded mothers come last, because they are made from the truth file that the simulation has
 * just written.
 */
#include "tools/simulate.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "formats/knownTable.h"
#include "formats/outputFile.h"
#include "formats/textFile.h"
#include "formats/truth.h"
#include "input/data.h"
#include "simulate/cohortText.h"
#include "simulate/recordedParents.h"
#include "simulate/simulation.h"
#include "simulate/simulationCheck.h"
#include "tools/libraryInput.h"
#include "tools/seedOption.h"

namespace {

constexpr std::string_view COMMAND = "simulate";

// For a command line that contradicts itself or holds a bad value; trouble with a table, a file or
// the disk goes through fail with EXIT_BAD_INPUT instead, so a script can tell the two apart.
int usage(const std::string& message) { return fail(COMMAND, EXIT_USAGE, message); }

// Leaves `value` as it was when the text is no decimal int, so a caller has to look at the result
// before it uses the value.
bool readInt(std::string_view text, int& value) {
  const std::optional<int> read = parseDecimalInt(text);
  if (read) value = *read;
  return read.has_value();
}

// "A-B", or "A" for exactly A alleles.
bool readRange(const std::string& text, int& low, int& high) {
  // The first dash splits the text: "8-20" gives 8 and 20. Without a dash the whole text is read
  // twice, once for each end, so "8" gives 8 and 8. Nothing here compares the ends, and `low` may
  // already be set when the second part fails.
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return readInt(text, low) && readInt(text, high = low);
  return readInt(std::string_view(text).substr(0, dash), low) &&
         readInt(std::string_view(text).substr(dash + 1), high);
}

// Shortest text that reads back as the same double.
std::string shortest(double x) {
  // to_chars without a precision picks the fewest digits that still read back exactly: 0.02 stays
  // "0.02", where std::to_string would give "0.020000". The longest double takes 24 characters, so
  // 32 are enough. No terminating zero is written, hence the string is built up to `end`.
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
  return std::string(digits, end);
}

// The options that shaped the files, in one fixed order, so that the comment line reproduces them.
std::string provenance(const SimulateOptions& o) {
  // Call it after runSimulate's option checks, since it relies on them for combinations it doesn't
  // print. --out and --force are left out: they say where the files go and whether old ones are
  // replaced, not what the cohort is.
  std::ostringstream line;
  line << "made by parentage-tools simulate --seed " << o.simulation.seed;
  if (!o.reuseParents.empty()) {
    line << " --reuse-parents " << o.reuseParents;
  } else {
    if (!o.like.empty()) {
      line << " --like " << o.like;
    } else {
      line << " --loci " << o.simulation.loci << " --alleles " << o.alleles << " --step "
           << o.simulation.step;
    }
    // 0 means the option was not given. These two stand in the branch without --reuse-parents
    // because runSimulate refuses them together with it.
    if (o.simulation.mothers != 0) line << " --mothers " << o.simulation.mothers;
    if (o.simulation.fathers != 0) line << " --fathers " << o.simulation.fathers;
  }
  line << " --offspring " << o.simulation.offspring;
  if (o.simulation.pairs != 0) line << " --pairs " << o.simulation.pairs;
  if (o.simulation.sibs != 1) line << " --sibs " << o.simulation.sibs;
  if (o.simulation.sites != 1) line << " --sites " << o.simulation.sites;
  if (o.simulation.unsexed != 0) line << " --unsexed " << shortest(o.simulation.unsexed);
  if (o.simulation.generations != 1) line << " --generations " << o.simulation.generations;
  line << " --error " << shortest(o.simulation.error) << " --shift " << o.simulation.shift
       << " --missing " << shortest(o.simulation.missing) << " --unsampled-mothers "
       << shortest(o.simulation.unsampledMothers) << " --unsampled-fathers "
       << shortest(o.simulation.unsampledFathers);
  if (o.simulation.unsampledSibs != 0) {
    line << " --unsampled-sibs " << shortest(o.simulation.unsampledSibs);
  }
  // Only where used, so that the line of a cohort without them stays what it was.
  if (o.simulation.gross != 0) line << " --gross " << shortest(o.simulation.gross);
  // Printing both under one test loses nothing: runSimulate has refused a null frequency without
  // null loci and null loci without a frequency. The same holds below for --mislabel, which is
  // refused without --known-mothers.
  if (o.nullLoci != 0) {
    line << " --null-loci " << o.nullLoci << " --null " << shortest(o.nullFrequency);
  }
  if (o.knownMothers) line << " --known-mothers --mislabel " << shortest(o.mislabel);
  return line.str();
}

// "12.3 GB": decimal units, as file managers and df -H show sizes.
std::string sizeText(std::uintmax_t bytes) {
  static constexpr std::array<const char*, 5> UNITS = {"bytes", "kB", "MB", "GB", "TB"};
  double size = static_cast<double>(bytes);
  std::size_t unit = 0;
  // Divides by 1000 until the number is below 1000 or the units run out: 12345678901 goes through
  // three steps to 12.345678901 and prints as "12.3 GB". The test on `unit` keeps the index inside
  // UNITS, so 5000 TB stays "5000.0 TB".
  while (size >= 1000 && unit + 1 < UNITS.size()) {
    size /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", size, UNITS[unit]);
  return text;
}

// Why `bytes` cannot be written into `dir` (created if missing), or nullopt: told before the run,
// a cohort too large for the disk costs no wait and leaves no disk full.
std::optional<Problem> spaceProblem(const std::filesystem::path& dir, std::uintmax_t bytes) {
  // Made absolute first, so that a relative name such as "sim" has parents to climb to.
  std::filesystem::path existing = std::filesystem::absolute(dir);
  std::error_code error;
  // std::filesystem::space fails on a path that doesn't exist, so this climbs to the nearest
  // directory that does: for /data/a/b with only /data there, it asks about /data. The root has no
  // relative part, which ends the climb at the latest there.
  while (!std::filesystem::exists(existing, error) && existing.has_relative_path()) {
    existing = existing.parent_path();
  }
  const std::filesystem::space_info space = std::filesystem::space(existing, error);
  // Where the free space cannot be told, the writing itself will say if it runs out.
  if (error || bytes <= space.available) return std::nullopt;
  return Problem{dir.string() + ": the three tables take about " + sizeText(bytes) +
                 ", more than the " + sizeText(space.available) +
                 " free there; simulate fewer offspring or loci, or write elsewhere"};
}

}  // namespace

// Returns EXIT_USAGE for options that can't be used and EXIT_BAD_INPUT for trouble with tables,
// files or space. The checks run from cheap to costly, so a mistyped option is told before a table
// is read or anything is written.
int runSimulate(const SimulateOptions& o, const RunContext& context) {
  if (o.out.empty()) return usage("--out names no directory");
  if (!o.like.empty() && !o.reuseParents.empty()) {
    return usage("--like and --reuse-parents exclude each other");
  }
  if (!o.reuseParents.empty() && (o.simulation.mothers != 0 || o.simulation.fathers != 0)) {
    return usage(
        "--reuse-parents keeps the table's candidates: --mothers and --fathers do not apply");
  }
  // A copy, because the allele range, nulls, source and table are filled in below while `o` keeps
  // what the user typed; provenance prints from `o`.
  SimulationOptions s = o.simulation;
  if (!readRange(o.alleles, s.allelesMin, s.allelesMax)) {
    return usage("--alleles must be A-B with whole numbers written in decimal, not '" + o.alleles +
                 "'");
  }
  // Has to come before the cast to size_t below, where -1 would turn into an enormous number of
  // loci.
  if (o.nullLoci < 0) return usage("--null-loci can not be negative");
  if (o.nullLoci > 0 && o.nullFrequency == 0) return usage("--null-loci needs --null above 0");
  if (o.nullLoci == 0 && o.nullFrequency != 0) {
    return usage("--null needs --null-loci, the loci it is at");
  }
  // One entry for each null locus: --null-loci 3 --null 0.1 gives {0.1, 0.1, 0.1}, and 0 loci give
  // an empty list.
  s.nulls.assign(static_cast<std::size_t>(o.nullLoci), o.nullFrequency);
  // Written as a negated range so that NaN is refused too: every comparison with NaN is false, so
  // `mislabel < 0 || mislabel > 1` would let it through.
  if (!(o.mislabel >= 0 && o.mislabel <= 1)) {
    return usage("--mislabel must be a share from 0 to 1 (2% is 0.02)");
  }
  if (o.mislabel != 0 && !o.knownMothers) {
    return usage("--mislabel is the share of wrong records: give --known-mothers with it");
  }

  // Declared out here, not in the block that fills it, because s.table points into it: it must
  // live until writeSimulation has returned.
  std::optional<ParentTable> table;
  // At most one of the two names is set, as checked above. With neither, the path is empty and the
  // block that reads a table is skipped.
  const std::string& tablePath = o.like.empty() ? o.reuseParents : o.like;
  if (!tablePath.empty()) {
    // Looks at the output names before the table is opened: an --out that holds the very table
    // being read could otherwise replace it, above all with --force.
    for (const std::string_view file : {PARENTS_TABLE, SONS_TABLE, TRUTH_FILE}) {
      const std::optional<Problem> problem =
          outputOverInput("--out", std::filesystem::path(o.out) / file, {tablePath});
      if (problem) return usage(problem->text);
    }
    s.source = o.like.empty() ? ParentSource::reuse : ParentSource::like;
    std::vector<std::vector<int>> rows;
    const bool read = readOrReport(
        COMMAND,
        [&] {
          Data parents(tablePath, context.missingCode, std::string(COMMENT_MARKER));
          rows = std::move(parents.rows);
        },
        tablePath);
    // No message here: readOrReport has been given the command and the path to report with.
    if (!read) return EXIT_BAD_INPUT;
    // The rows are checked before they are moved into the table, so parentTableOf gets rows that
    // passed.
    if (const std::optional<Problem> problem = parentTableProblem(rows)) {
      return fail(COMMAND, EXIT_BAD_INPUT, tablePath + ": " + problem->text);
    }
    table = parentTableOf(std::move(rows));
    s.table = &*table;
  }
  // Runs after the source and the table are set, because it judges the options together with them.
  if (const std::optional<Problem> problem = simulationProblem(s)) {
    // A usable table that does not fit the options is bad input; a bad option is a usage error.
    if (problem->option.empty()) {
      return fail(COMMAND, EXIT_BAD_INPUT, tablePath + ": " + problem->text);
    }
    return usage(problem->text);
  }
  if (!o.force) {
    // Collected over the whole loop instead of returning at the first hit, so that one run names
    // each of these files that is in the way.
    bool there = false;
    for (const std::string_view file : {PARENTS_TABLE, SONS_TABLE, TRUTH_FILE, KNOWN_FILE}) {
      if (file == KNOWN_FILE && !o.knownMothers) continue;
      const std::optional<Problem> problem = alreadyThere(std::filesystem::path(o.out) / file);
      if (problem) note(COMMAND, problem->text);
      there = there || problem;
    }
    if (there) return EXIT_BAD_INPUT;
  }
  // Built before the space check because the line is part of what gets written, and
  // simulationBytes takes it into account.
  const std::string line = provenance(o);
  if (const std::optional<Problem> problem = spaceProblem(o.out, simulationBytes(s, line))) {
    return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }
  if (const std::optional<Problem> problem = writeSimulation(s, o.out, line)) {
    return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }
  if (o.knownMothers) {
    // From the truth just written: the tables are never held whole.
    const std::filesystem::path dir = o.out;
    std::vector<Trio> records;
    try {
      // Takes the seed as well, since --seed promises the same bytes for the same options and the
      // choice of mislabelled records is part of those bytes.
      records = recordedMothers(readTruth(dir / TRUTH_FILE), o.mislabel, s.seed);
    } catch (const std::runtime_error& e) {
      return fail(COMMAND, EXIT_BAD_INPUT, e.what());
    }
    // Starts with the same line that writeSimulation was given, so known.tsv also says how it was
    // made.
    const std::string known = "# " + line + '\n' + formatKnownTable(records);
    if (const std::optional<Problem> problem = writeWholeFile(dir / KNOWN_FILE, known)) {
      return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
    }
  }
  return EXIT_DONE;
}

// CLI11 writes parsed values straight into *options, which has to outlive this function; the
// callback's copy of the shared_ptr keeps it alive. Rules that join several options are left to
// runSimulate, so parsing alone doesn't show that a combination is usable.
void addSimulateCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<SimulateOptions>();
  CLI::App* c = app.add_subcommand(
      std::string(COMMAND),
      "Write a simulated cohort with known parents: parents.PAR, sons.PRO and truth.tsv");
  c->add_option("--out", options->out, "directory to write into (created)")->required();
  c->add_flag("--force", options->force, "replace tables that are already there");
  addSeedOption(*c, options->simulation.seed, "seed; the same options and seed give the same bytes")
      ->required();
  c->add_option("--offspring", options->simulation.offspring, "offspring to simulate")->required();
  c->add_option("--loci", options->simulation.loci, "synthetic loci")->capture_default_str();
  c->add_option("--alleles", options->alleles, "alleles per synthetic locus, drawn from A-B")
      ->capture_default_str();
  c->add_option("--step", options->simulation.step, "ladder step of synthetic loci")
      ->capture_default_str();
  // Shows no default, like --fathers and --pairs: their 0 means "not given" and would mislead as a
  // number in the help.
  c->add_option("--mothers", options->simulation.mothers,
                "candidate mothers (ids 1..M, M < " + std::to_string(MOTHER_ID_LIMIT) +
                    "); with --like, default the table's");
  c->add_option("--fathers", options->simulation.fathers,
                "candidate fathers (ids from " + std::to_string(MOTHER_ID_LIMIT) +
                    "); with --like, default the table's");
  c->add_option("--like", options->like,
                "draw parents from this parents table's allele frequencies, locus by locus");
  c->add_option("--reuse-parents", options->reuseParents,
                "keep this parents table's candidates as they are; simulate offspring of them");
  c->add_option("--pairs", options->simulation.pairs,
                "breeding pairs the offspring come from (default: random mating)");
  c->add_option("--sibs", options->simulation.sibs,
                "candidates of each sex in full-sib families of this many (default 1: unrelated)")
      ->capture_default_str();
  c->add_option("--error", options->simulation.error, "per allele, the share shifted up or down")
      ->capture_default_str();
  c->add_option("--shift", options->simulation.shift, "ladder steps of a typing error")
      ->capture_default_str();
  c->add_option("--gross", options->simulation.gross,
                "of the typing errors, the share read as any other allele of the locus")
      ->capture_default_str();
  c->add_option("--missing", options->simulation.missing,
                "per locus genotype, the share written -99 -99")
      ->capture_default_str();
  c->add_option("--unsampled-mothers", options->simulation.unsampledMothers,
                "share of offspring (of pairs, with --pairs) whose mother is not in parents.PAR")
      ->capture_default_str();
  c->add_option("--unsampled-fathers", options->simulation.unsampledFathers,
                "share of offspring (of pairs, with --pairs) whose father is not in parents.PAR")
      ->capture_default_str();
  c->add_option("--unsampled-sibs", options->simulation.unsampledSibs,
                "of the unsampled parents, the share that is a full sib of a candidate of its sex")
      ->capture_default_str();
  c->add_option("--null-loci", options->nullLoci,
                "loci (the first K) that carry a null allele: carriers are written homozygous, "
                "double nulls missing")
      ->capture_default_str();
  // Goes with --null-loci: runSimulate refuses either one without the other.
  c->add_option("--null", options->nullFrequency, "frequency of the null allele at those loci")
      ->capture_default_str();
  c->add_option("--sites", options->simulation.sites,
                "sites whose parents mate only there; writes ids.tsv with each one's site as "
                "its group (for best --ids)")
      ->capture_default_str();
  c->add_flag("--known-mothers", options->knownMothers,
              "write known.tsv: each offspring's true mother as its record (none where she is "
              "unsampled), for best --known");
  c->add_option("--mislabel", options->mislabel,
                "of those records, the share naming another mother of the cohort")
      ->capture_default_str();
  c->add_option("--unsexed", options->simulation.unsexed,
                "share of the candidates of unknown sex, each written as a mother and as a "
                "father; writes ids.tsv naming both rows as one, sex U (for best --ids)")
      ->capture_default_str();
  c->add_option("--generations", options->simulation.generations,
                "generations of --offspring each, each later one of the one before, whose "
                "offspring are candidates too; writes ids.tsv with one name per individual and "
                "its birth year (for best --ids)")
      ->capture_default_str();
  // Parsing only stores the work in `run`; the caller starts it later with a context. `run` is
  // held by reference and so must still exist when the command line is parsed, while `options` is
  // copied into the closure.
  c->callback([&run, options] {
    run = [options](const RunContext& context) { return runSimulate(*options, context); };
  });
}
