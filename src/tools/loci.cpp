/*
 * Builds the per-locus table of a marker panel, either for the command line (runLoci) or as TSV
 * rows for a caller (lociTableRows). Genotypes become LocusStats in panelStats; when rows of
 * best.tsv are given, bestLoci also counts per locus how the strict ones disagree with the tables.
 * tableRows joins names, statistics and counts by index, so all three must keep the same locus
 * order. Cells holds the number formats, which keeps the TSV and the aligned table on one code
 * path. addLociCommand registers the options and stores the work, which runs after parsing.
 */
#include "tools/loci.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "formats/bestReader.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/lociTable.h"
#include "formats/textFile.h"
#include "input/data.h"
#include "model/alleles.h"
#include "model/parallel.h"
#include "report/text.h"
#include "stats/alleleFrequencies.h"
#include "stats/panelStats.h"
#include "tools/libraryInput.h"
#include "tools/seedOption.h"
#include "tools/textTable.h"

namespace {

constexpr std::string_view COMMAND = "loci";
// A locus is far above the others when its share of strict rows needing a typing error, or its
// opposite homozygotes per strict row, is at least this many times the median over the loci and
// this much above it. With --nulls auto best explains a null's mismatches without an error, and
// only the opposite homozygotes still show it.
constexpr double FAR_RATIO = 3;
// The margin decides while the median is below 0.025, the ratio above that. At a median of 0.01 a
// locus needs 0.06, not 0.03; at 0.04 it needs 0.12. With a median of 0 the ratio test passes for
// every value, so the margin alone keeps loci at 0 unmarked.
constexpr double FAR_MARGIN = 0.05;

// What the strict rows of best.tsv say of one locus.
struct BestLocus {
  // Strict rows with an offset of 0 or more at this locus; the denominator of both rates below.
  std::size_t compared = 0;
  std::size_t needError = 0;  // offset above 0
  // Counts parent-offspring pairs, not rows: one row can add two, so oppositeRate may exceed 1.
  std::size_t oppositeHomozygotes = 0;
  // Set by flagFarAbove and not cleared there, so a locus marked by either measure stays marked.
  bool flagged = false;

  std::optional<double> share() const {
    if (compared == 0) return std::nullopt;
    return static_cast<double>(needError) / static_cast<double>(compared);
  }
  std::optional<double> oppositeRate() const {
    if (compared == 0) return std::nullopt;
    return static_cast<double>(oppositeHomozygotes) / static_cast<double>(compared);
  }
};

// Marks every locus whose value is far above the median of the loci's values.
void flagFarAbove(std::vector<BestLocus>& loci, std::optional<double> (BestLocus::*value)() const) {
  // Loci without a value are left out of the median instead of counting as 0, which would pull it
  // down.
  std::vector<double> values;
  for (const BestLocus& locus : loci) {
    if ((locus.*value)()) values.push_back(*(locus.*value)());
  }
  // Without this return an empty list would count as even and read values[middle - 1] with middle
  // at 0.
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  // Values 0.01, 0.02, 0.04 and 0.30 give middle 2 and a median of (0.02 + 0.04) / 2 = 0.03. The
  // limits are then 0.09 and 0.08, so 0.30 is marked and 0.04 is not.
  const std::size_t middle = values.size() / 2;
  const double median =
      values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  for (BestLocus& locus : loci) {
    const std::optional<double> x = (locus.*value)();
    if (x && *x >= FAR_RATIO * median && *x >= median + FAR_MARGIN) locus.flagged = true;
  }
}

// Testing one allele is enough, since the other must equal it; two equal untyped cells are not a
// homozygote.
bool homozygous(int a, int b) { return isTyped(a) && a == b; }

// Blocks of best.tsv's rows per thread in bestLoci.
constexpr std::size_t ROW_BLOCKS_PER_THREAD = 4;

// Counts in parallel over blocks of rows, adds the blocks up, and marks outliers last because the
// medians need the totals of all loci. Throws InputError when a strict row that names a parent
// does not fit the tables.
std::vector<BestLocus> bestLoci(const std::vector<BestRow>& rows, const InputTables& tables,
                                const std::string& file, unsigned threads) {
  const std::size_t nLoci = tables.cohort.nLoci;
  // Finds a parent's row by its id, the cell after the 2 * nLoci allele cells: with 10 loci, cell
  // 20. Rows too short to have that cell are left out. The map points into tables.parents, so
  // those rows must not move while it is used, and emplace keeps the first row of a repeated id.
  std::unordered_map<int, const std::vector<int>*> parentRows;
  for (const std::vector<int>& row : tables.parents->rows) {
    if (row.size() > 2 * nLoci) parentRows.emplace(row[2 * nLoci], &row);
  }
  const std::vector<std::vector<int>>& sonRows = tables.sons->rows;
  // Counted per block of rows and summed, so that a million rows use every thread; the first
  // fault in file order is the one said.
  const BlockSplit split(rows.size(), threads, ROW_BLOCKS_PER_THREAD);
  // Each block writes to its own counts and its own fault slot, so the threads need no lock, and
  // integer sums come out the same however the rows are split.
  std::vector<std::vector<BestLocus>> counted(split.blocks, std::vector<BestLocus>(nLoci));
  std::vector<std::optional<InputError>> faults(split.blocks);
  const auto countRow = [&](const BestRow& row, std::vector<BestLocus>& loci) {
    // A row that names no parent compares no locus.
    if (row.confidence != "strict" || (row.mother == 0 && row.father == 0)) return;
    // Builds the error without throwing it, so each check below shows its own throw.
    const auto fault = [&](const std::string& what) {
      return InputError(file, row.line, what + "; give the best.tsv written for these tables");
    };
    // Must come before the locus loop, which reads offsets[k] for every k below nLoci.
    if (row.offsets.size() != nLoci) {
      throw fault("offsets for " + std::to_string(row.offsets.size()) + " loci, the tables have " +
                  std::to_string(nLoci));
    }
    if (static_cast<std::size_t>(row.offspring) > sonRows.size()) {
      throw fault("offspring " + std::to_string(row.offspring) + " is not in sons.PRO");
    }
    // Offspring are numbered from 1, rows from 0: offspring 7 is sonRows[6].
    const std::vector<int>& son = sonRows[static_cast<std::size_t>(row.offspring) - 1];
    std::array<const std::vector<int>*, 2> parents{};
    std::size_t named = 0;
    // Id 0 stands for a parent not named. Known parents are packed at the front of the array, so a
    // row with a father alone puts him in slot 0 and the loop up to `named` never meets a null
    // pointer.
    for (const int id : {row.mother, row.father}) {
      if (id == 0) continue;
      const auto found = parentRows.find(id);
      if (found == parentRows.end()) {
        throw fault("parent " + std::to_string(id) + " is not in parents.PAR");
      }
      parents[named++] = found->second;
    }
    for (std::size_t k = 0; k < nLoci; ++k) {
      BestLocus& locus = loci[k];
      if (row.offsets[k] >= 0) {
        ++locus.compared;
        // The comparison adds 0 or 1, so an offset of 3 still counts as one row needing an error.
        locus.needError += row.offsets[k] > 0;
      }
      // Locus k has its two alleles in cells 2k and 2k + 1, for offspring and parents alike: locus
      // 3 is in cells 6 and 7.
      const int o1 = son[2 * k];
      const int o2 = son[2 * k + 1];
      if (!homozygous(o1, o2)) continue;
      for (std::size_t p = 0; p < named; ++p) {
        const int p1 = (*parents[p])[2 * k];
        // Offspring 120/120 against parent 124/124 counts; against 120/124 it does not, since an
        // allele can be shared.
        if (homozygous(p1, (*parents[p])[2 * k + 1]) && p1 != o1) ++locus.oppositeHomozygotes;
      }
    }
  };
  inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned /*worker*/) {
    try {
      for (std::size_t r = split.first(block); r < split.first(block + 1); ++r) {
        countRow(rows[r], counted[block]);
      }
    } catch (const InputError& e) {
      // Keeps the fault in the block's slot so that the exception does not leave the worker. The
      // block stops at its first fault while other blocks go on, so the scan below, in block
      // order, finds the earliest one in the file.
      faults[block] = e;
    }
  });
  for (const std::optional<InputError>& fault : faults) {
    if (fault) throw *fault;
  }
  std::vector<BestLocus> loci(nLoci);
  for (const std::vector<BestLocus>& block : counted) {
    for (std::size_t k = 0; k < nLoci; ++k) {
      loci[k].compared += block[k].compared;
      loci[k].needError += block[k].needError;
      loci[k].oppositeHomozygotes += block[k].oppositeHomozygotes;
    }
  }
  // The two measures have separate medians, so a locus can stand out in one and be ordinary in the
  // other.
  flagFarAbove(loci, &BestLocus::share);
  flagFarAbove(loci, &BestLocus::oppositeRate);
  return loci;
}

// Turns values into cell text for one of the two outputs: TSV, or the aligned table people read.
// The choice is fixed at construction, so one table cannot mix the styles.
class Cells {
 public:
  explicit Cells(bool tsv) : asTsv(tsv) {}
  // A share or probability: six significant digits in TSV, four decimals aligned.
  std::string share(double x) const { return asTsv ? general(x, 6) : fixed(x, 4); }
  // A probability that can be very small.
  std::string small(double x) const { return general(x, asTsv ? 6 : 4); }
  std::string none() const { return std::string(asTsv ? NOT_AVAILABLE : "-"); }
  static std::string flag(bool on, const char* mark) { return on ? mark : ""; }

 private:
  // Uses %g, which switches to an exponent for small values: 0.0000123456 at four digits is
  // 1.235e-05, where four fixed decimals would show 0.0000.
  static std::string general(double x, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, x);
    return text;
  }
  bool asTsv;
};

// The split fields are views into the local `text`, so they are copied into strings before it goes
// out of scope.
std::vector<std::string> headerOf(bool withBest) {
  std::string text(LOCI_HEADER);
  if (withBest) text += LOCI_BEST_HEADER;
  const std::vector<std::string_view> fields = splitFields(text);
  return {fields.begin(), fields.end()};
}

// Header, one row per locus, then the combined row. Every row has 17 cells, plus three at the end
// when `best` is given; a column added in one place has to be added in the header, both kinds of
// locus row and the combined row.
std::vector<std::vector<std::string>> tableRows(const std::vector<std::string>& names,
                                                const std::vector<LocusStats>& stats,
                                                const std::vector<BestLocus>* best,
                                                const Cells& cells) {
  std::vector<std::vector<std::string>> rows;
  rows.push_back(headerOf(best != nullptr));
  // Holds typed loci alone, so its size is also the divisor of the means in the combined row.
  std::vector<Exclusion> typedExclusions;
  double alleles = 0;
  double ho = 0;
  double he = 0;
  double pic = 0;
  for (std::size_t k = 0; k < stats.size(); ++k) {
    const LocusStats& s = stats[k];
    std::vector<std::string> row = {names[k], std::to_string(s.alleles), std::to_string(s.typed)};
    if (s.typed == 0) {
      // Fills up to the header's width less best's three columns, which are appended below for
      // untyped loci too. Cell 10 is the null allele mark, which is blank, not a missing value.
      row.resize(rows[0].size() - (best ? 3 : 0), cells.none());
      row[10] = "";
    } else {
      typedExclusions.push_back(s.exclusion);
      alleles += static_cast<double>(s.alleles);
      ho += s.ho;
      he += s.he;
      pic += s.pic;
      // No steps means the Hardy-Weinberg test did not run, so its p and standard error are shown
      // as missing.
      const bool tested = s.hwe.steps > 0;
      const bool identified = s.alleles >= 2;
      // In header order. The last three are complements written with small(): an exclusion of
      // 0.99999 shows as 1.0000 in the aligned table, but its complement still reads 1e-05.
      const std::vector<std::string> values = {
          cells.share(s.ho),
          cells.share(s.he),
          cells.share(s.pic),
          s.he > 0 ? cells.share(s.f) : cells.none(),
          tested ? cells.share(s.hwe.p) : cells.none(),
          tested ? cells.share(s.hwe.standardError) : cells.none(),
          identified ? cells.share(s.null) : cells.none(),
          cells.flag(identified && s.nullP < NULL_TEST_LEVEL, "*"),
          cells.share(s.exclusion.first),
          cells.share(s.exclusion.second),
          cells.share(s.exclusion.pair),
          cells.small(1 - s.exclusion.first),
          cells.small(1 - s.exclusion.second),
          cells.small(1 - s.exclusion.pair)};
      row.insert(row.end(), values.begin(), values.end());
    }
    if (best) {
      const BestLocus& b = (*best)[k];
      row.push_back(b.share() ? cells.share(*b.share()) : cells.none());
      row.push_back(std::to_string(b.oppositeHomozygotes));
      row.push_back(cells.flag(b.flagged, "!"));
    }
    rows.push_back(std::move(row));
  }

  // Means run over the typed loci: 4, 6 and 8 alleles give 6 however many untyped loci the panel
  // has. The exclusions are combined over the panel, not averaged.
  std::vector<std::string> combined = {std::string(COMBINED_ROW)};
  const auto n = static_cast<double>(typedExclusions.size());
  const auto mean = [&](double sum) { return n > 0 ? cells.share(sum / n) : cells.none(); };
  const Exclusion panel = combinedExclusion(typedExclusions);
  const std::vector<std::string> values = {n > 0 ? cells.share(alleles / n) : cells.none(),
                                           cells.none(),
                                           mean(ho),
                                           mean(he),
                                           mean(pic),
                                           cells.none(),
                                           cells.none(),
                                           cells.none(),
                                           cells.none(),
                                           "",
                                           cells.share(panel.first),
                                           cells.share(panel.second),
                                           cells.share(panel.pair),
                                           cells.small(1 - panel.first),
                                           cells.small(1 - panel.second),
                                           cells.small(1 - panel.pair)};
  combined.insert(combined.end(), values.begin(), values.end());
  if (best) {
    // Pools the counts instead of averaging the shares: 1 of 10 rows at one locus and 0 of 90 at
    // another give 0.01, not 0.05.
    BestLocus all;
    for (const BestLocus& b : *best) {
      all.compared += b.compared;
      all.needError += b.needError;
      all.oppositeHomozygotes += b.oppositeHomozygotes;
    }
    combined.push_back(all.share() ? cells.share(*all.share()) : cells.none());
    combined.push_back(std::to_string(all.oppositeHomozygotes));
    combined.push_back("");
  }
  rows.push_back(std::move(combined));
  return rows;
}

// loci's default: the candidate parents alone.
std::vector<LocusStats> statsOf(const InputTables& tables, std::uint64_t seed, unsigned threads) {
  const std::vector<std::vector<int>> none;
  const std::vector<LocusGenotypes> genotypes =
      panelGenotypes(tables.parents->rows, none, tables.cohort.nLoci, threads);
  HweOptions hwe;
  hwe.seed = seed;
  return panelStats(genotypes, hwe, threads);
}

}  // namespace

std::vector<std::vector<std::string>> lociTableRows(const InputTables& tables, const IdNames* ids,
                                                    const std::vector<BestRow>* best,
                                                    const std::string& bestFile, std::uint64_t seed,
                                                    unsigned threads) {
  // Owns the counts while tableRows reads them through a pointer; left empty, the pointer is null
  // and best's columns are dropped.
  std::optional<std::vector<BestLocus>> fromBest;
  if (best != nullptr) fromBest = bestLoci(*best, tables, bestFile, threads);
  return tableRows(locusNames(COMMAND, tables, ids), statsOf(tables, seed, threads),
                   fromBest ? &*fromBest : nullptr, Cells(true));
}

int runLoci(const LociOptions& options, const RunContext& context) {
  const std::string& who = options.individuals;
  // Checked first because the selections below treat any word other than parents and offspring as
  // all.
  if (who != "parents" && who != "offspring" && who != "all") {
    return usageError(COMMAND,
                      "--individuals must be parents, offspring or all, not '" + who + "'");
  }
  std::vector<BestRow> bestRows;
  std::optional<IdNames> ids;
  try {
    if (!options.ids.empty()) ids.emplace(readIds(options.ids));
    if (!options.best.empty()) bestRows = readBestRows(options.best, context.threads).rows;
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }

  const unsigned threads = context.threads;
  const std::optional<InputTables> tables = readInputTables(COMMAND, context);
  if (!tables) return EXIT_BAD_INPUT;
  const std::vector<std::string> names = locusNames(COMMAND, *tables, ids ? &*ids : nullptr);
  // Looks at both tables whatever --individuals says, so a problem in the offspring's alleles
  // stops a run over the parents too.
  if (const std::optional<Problem> problem =
          allelesProblem(*tables->parents, *tables->sons, tables->cohort.nLoci, names)) {
    return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }

  std::optional<std::vector<BestLocus>> best;
  try {
    if (!options.best.empty()) best = bestLoci(bestRows, *tables, options.best, threads);
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }

  // Offspring of a few families are far from Hardy-Weinberg proportions whatever the loci do, so
  // by default the tests see the candidate parents alone.
  const std::vector<std::vector<int>> none;
  // The references bind to the table or to `none` without copying rows, so `none` has to live
  // until panelGenotypes is done.
  const std::vector<std::vector<int>>& parentRows =
      who == "offspring" ? none : tables->parents->rows;
  const std::vector<std::vector<int>>& sonRows = who == "parents" ? none : tables->sons->rows;
  const std::vector<LocusGenotypes> genotypes =
      panelGenotypes(parentRows, sonRows, tables->cohort.nLoci, threads);
  note(COMMAND,
       "statistics of " +
           std::string(
               who == "parents" ? "the " + std::to_string(parentRows.size()) + " candidate parents"
               : who == "offspring" ? "the " + std::to_string(sonRows.size()) + " offspring"
                                    : "all " + std::to_string(parentRows.size() + sonRows.size()) +
                                          " individuals, parents and offspring") +
           " (--individuals " + who + ")");
  HweOptions hwe;
  hwe.seed = options.seed;
  const std::vector<LocusStats> stats = panelStats(genotypes, hwe, threads);

  const Cells cells(options.tsv);
  const std::vector<std::vector<std::string>> rows =
      tableRows(names, stats, best ? &*best : nullptr, cells);
  // A failed write is not noticed here; main flushes standard output afterwards and turns a
  // failure into an error status.
  std::cout << (options.tsv ? tsvTable(rows) : alignedTable(rows));
  return EXIT_DONE;
}

void addLociCommand(CLI::App& app, CommandRun& run) {
  // Shared because parsing fills the options after this function has returned; the callback and
  // the stored run each keep them alive.
  auto options = std::make_shared<LociOptions>();
  CLI::App* command = app.add_subcommand(
      "loci", "Per-locus statistics of the marker panel: diversity, HWE, null alleles, exclusion");
  command->add_flag("--tsv", options->tsv, "tab-separated, with a header, six significant digits");
  command->add_option("--ids", options->ids, "ids.tsv: its locus rows name the loci");
  command->add_option("--best", options->best,
                      "best.tsv: per locus, its strict rows that need a typing error");
  command
      ->add_option("--individuals", options->individuals,
                   "whose genotypes the statistics count: parents (the candidates), offspring or "
                   "all")
      ->capture_default_str();
  addSeedOption(*command, options->seed, "seed of the Hardy-Weinberg test's chain")
      ->capture_default_str();
  command->callback([&run, options] {
    run = [options](const RunContext& context) { return runLoci(*options, context); };
  });
}
