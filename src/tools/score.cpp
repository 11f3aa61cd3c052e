/*
 * Scores the tables of one folder against the known truth of a simulated cohort. runScore reads
 * the truth first, because its size bounds the offspring numbers met later, then Fam.out and
 * best.tsv as far as they are needed or there. Accounts, fingerprints, radii and trio counts serve
 * to refuse a table from another run before it is scored. The counts then pass through measuresOf
 * and sibshipMeasures into one list of Measure, whose order is that of the printed lines. The
 * table is printed only once all reading and checking has succeeded.
 */
#include "tools/score.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "decide/truthScore.h"
#include "formats/bestAccount.h"
#include "formats/bestReader.h"
#include "formats/bestTable.h"
#include "formats/fingerprint.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/reports.h"
#include "formats/truth.h"
#include "input/data.h"
#include "model/parallel.h"
#include "report/reportFormat.h"
#include "report/text.h"
#include "tools/libraryInput.h"
#include "tools/textTable.h"

namespace {

constexpr std::string_view COMMAND = "score";

struct Measure {
  std::string key;    // the TSV name
  std::string label;  // the aligned table's, indented under its group
  std::string value;
  std::string share;  // percent of the group, empty for a group's own line
};

std::string percentOf(int part, int whole) {
  // 100.0 comes first so that the division is not done in integers: 1 of 8 gives 12.5. An empty
  // group gives an empty cell instead of a division by zero.
  return whole > 0 ? fixed(100.0 * part / whole, 1) : "";
}

void add(std::vector<Measure>& out, const char* key, const char* label, int value, int whole) {
  // A negative whole marks a group's own line, which has no share. A whole of 0 is a real but
  // empty group; its share comes out empty too, through percentOf.
  out.push_back({key, label, std::to_string(value), whole < 0 ? "" : percentOf(value, whole)});
}

// Declared ahead because measuresOf calls it and the definition stands below.
void trioMeasures(std::vector<Measure>& m, int offspring, const TrioCounts& trios,
                  const TruthCounts& t);

// The form for pair counts, which grow with the square of a family: 200 offspring of one parent
// make 19900 pairs. A whole of 0 means no share here, and callers write it as std::int64_t{0}
// because a 64-bit value with a plain 0 would fit both overloads equally well and not compile.
void add(std::vector<Measure>& out, const char* key, const char* label, std::int64_t value,
         std::int64_t whole) {
  out.push_back({key, label, std::to_string(value),
                 whole <= 0
                     ? ""
                     : fixed(100.0 * static_cast<double>(value) / static_cast<double>(whole), 1)});
}

// Pairs of offspring of one unsampled parent, side by side; nothing for a side with none either
// way.
void sibshipMeasures(std::vector<Measure>& m, const SibshipCounts& c, bool maternal) {
  // One side alone is enough to show the lines. With no true pairs and 5 inferred ones, the recall
  // is left empty and the precision is 0.0.
  if (c.truePairs == 0 && c.inferredPairs == 0) return;
  if (maternal) {
    add(m, "sibs_mother_true", "offspring pairs of one unsampled mother", c.truePairs,
        std::int64_t{0});
    // Recall and precision divide the same agreeing pairs by different totals: 8 agreeing of 10
    // true and 16 inferred pairs give 80.0 here and 50.0 below.
    add(m, "sibs_mother_recall", "  in one inferred family (recall)", c.agreeing, c.truePairs);
    add(m, "sibs_mother_inferred", "offspring pairs in one inferred unsampled mother's family",
        c.inferredPairs, std::int64_t{0});
    add(m, "sibs_mother_precision", "  truly of one unsampled mother (precision)", c.agreeing,
        c.inferredPairs);
  } else {
    add(m, "sibs_father_true", "offspring pairs of one unsampled father", c.truePairs,
        std::int64_t{0});
    add(m, "sibs_father_recall", "  in one inferred family (recall)", c.agreeing, c.truePairs);
    add(m, "sibs_father_inferred", "offspring pairs in one inferred unsampled father's family",
        c.inferredPairs, std::int64_t{0});
    add(m, "sibs_father_precision", "  truly of one unsampled father (precision)", c.agreeing,
        c.inferredPairs);
  }
}

std::vector<Measure> measuresOf(int offspring, const TrioCounts* trios, const TruthCounts* truth,
                                const BestCounts* best) {
  std::vector<Measure> m;
  add(m, "offspring", "offspring", offspring, -1);
  // Only trios is tested, so truth must be given whenever trios is; runScore makes both from the
  // same report. A null pointer leaves the group's lines out altogether, rather than showing them
  // as zeros.
  if (trios != nullptr) trioMeasures(m, offspring, *trios, *truth);
  if (best != nullptr) {
    const BestCounts& b = *best;
    add(m, "best_exact", "best row exact (every side as the truth)", b.exact, offspring);
    add(m, "best_wrong", "best row names a wrong parent", b.wrong, offspring);
    add(m, "best_partial", "best row leaves out a sampled parent", b.partial, offspring);
    add(m, "best_trio_rows", "trio rows (both sides named)", b.trioRows, offspring);
    // An indented line takes its share of the group above it and not of all offspring. With 100
    // offspring, 40 trio rows and 30 of them exact, the two lines read 40.0 and 75.0.
    add(m, "best_trio_exact", "  exact", b.trioExact, b.trioRows);
    add(m, "best_partial_rows", "partial rows (one side named)", b.partialRows, offspring);
    add(m, "best_partial_right", "  right: the other true parent unsampled", b.partialRight,
        b.partialRows);
    add(m, "best_empty_rows", "empty rows (no parent named)", b.emptyRows, offspring);
    add(m, "best_empty_right", "  right: both true parents unsampled", b.emptyRight, b.emptyRows);
    add(m, "best_strict_rows", "strict rows", b.strictRows, offspring);
    add(m, "best_strict_exact", "  exact", b.strictExact, b.strictRows);
    // Only for a table with recorded parents, so that every other table scores as it did.
    if (b.keptRows + b.rejectedRows > 0) {
      add(m, "best_known_kept", "rows keeping their recorded parents", b.keptRows, offspring);
      add(m, "best_known_kept_exact", "  exact", b.keptExact, b.keptRows);
      add(m, "best_known_rejected", "rows rejecting a recorded parent", b.rejectedRows, offspring);
      add(m, "best_known_rejected_exact", "  exact (the record wrong, the row right)",
          b.rejectedExact, b.rejectedRows);
    }
  }
  return m;
}

void trioMeasures(std::vector<Measure>& m, int offspring, const TrioCounts& trios,
                  const TruthCounts& t) {
  // The offspring fall into two groups, each opened by a line without a share (-1). The indented
  // lines that follow are percentages of that group's own count.
  add(m, "sampled", "both true parents sampled", t.sampled, -1);
  add(m, "true_listed", "  true trio listed", t.listed, t.sampled);
  add(m, "true_only", "  true trio the only trio", t.only, t.sampled);
  add(m, "none_true", "  trios, none true", t.noneTrue, t.sampled);
  add(m, "sampled_no_trio", "  no trio", t.noTrio, t.sampled);
  add(m, "unsampled", "a true parent unsampled", t.unsampled, -1);
  add(m, "unsampled_with_trio", "  with trios (none can be true)", t.unsampledWithTrio,
      t.unsampled);
  add(m, "unsampled_no_trio", "  no trio", t.unsampledNoTrio, t.unsampled);
  // Pushed directly, because add takes whole counts and this is a mean with two decimals: 7 trios
  // for 4 offspring give 1.75. No offspring gives 0 instead of a division by zero.
  m.push_back({"trios_per_offspring", "trios per offspring",
               fixed(offspring > 0 ? static_cast<double>(trios.trios) / offspring : 0, 2), ""});
}

// Every offspring named must be one of the truth's.
void checkOffspring(int offspring, int count, const std::string& file, std::size_t line) {
  // Offspring are numbered from 1: with 50 in the truth, both 0 and 51 are refused. This has to
  // run before the numbers reach the counting functions, which are told to expect count offspring.
  if (offspring < 1 || offspring > count) {
    throw InputError(file, line,
                     "offspring " + std::to_string(offspring) + " is not among the " +
                         std::to_string(count) + " of the truth");
  }
}

// A best.tsv whose trio count for `offspring` is not Fam.out's was made from another run.
std::string staleBest(std::size_t offspring, std::size_t bestTrios, const std::string& famFile,
                      std::size_t famTrios, const std::optional<int>& radius) {
  // The radius is the one Fam.out states; when it states none, the advice goes without a number.
  const std::string shown = radius ? " (" + std::to_string(*radius) + ")" : "";
  return "offspring " + std::to_string(offspring) + " has " + std::to_string(bestTrios) +
         " trios, " + famFile + " lists " + std::to_string(famTrios) +
         ": another run's table; run best with Fam.out's radius" + shown + " again";
}

// What best's account says against scoring its table here: a shard, other tables, or another
// radius than Fam.out's; empty when nothing.
std::string accountProblem(const BestAccount& account, const std::string& bestFile,
                           const std::filesystem::path& sonsPath,
                           const std::optional<FamilyReport>& report) {
  // Asked first, since a shard covers only part of the offspring: the cure is to join the shards,
  // whatever the later comparisons would say.
  if (const std::optional<Shard> shard = accountShard(account); shard && shard->count > 1) {
    return account.file + ": its " + bestFile + " is shard " + std::to_string(shard->index) + "/" +
           std::to_string(shard->count) +
           " of sons.PRO; join the shards with parentage-tools merge and score what it writes";
  }
  const std::optional<AccountTable> sons = accountTable(account, AccountKey::SONS);
  // Passes when the account has no entry for the table or the table is not in the folder. A
  // difference is reported only when both fingerprints are known.
  if (sons && std::filesystem::exists(sonsPath)) {
    if (const std::optional<std::string> now = fileFingerprint(sonsPath);
        now && *now != sons->fingerprint) {
      return bestFile + " was made from other tables: " + account.file + " gives sons.PRO as " +
             sons->fingerprint + ", " + sonsPath.string() + " is " + *now +
             "; run best again on these tables";
    }
  }
  const AccountModel model = accountModel(account);
  // Both runs must state a radius to be compared, so a best run without one, or a folder without
  // Fam.out, is not held back here.
  if (report && report->radius && model.radius && *model.radius != *report->radius) {
    const std::string best = std::to_string(*model.radius);
    const std::string fam = std::to_string(*report->radius);
    return "Fam.out is parentage's run at radius " + fam + ", but " + bestFile +
           " was made at radius " + best + " (" + account.file + "): run parentage at radius " +
           best + " again, or best --radius " + fam;
  }
  return "";
}

}  // namespace

int runScore(const ScoreOptions& o, const RunContext& context) {
  if (o.truth.empty()) return fail(COMMAND, EXIT_USAGE, "--truth needs a file name");
  const std::filesystem::path dir(o.dir);
  const std::filesystem::path bestPath = dir / BEST_FILE;
  // Declared outside the try block because the printing comes after it, when no InputError can be
  // pending any more.
  std::vector<Measure> measures;
  try {
    const std::vector<TruthRow> truthRows = readTruthRows(o.truth);
    // The plain trios serve the trio and best scores. The full rows are kept beside them because
    // scoreSibships works from those.
    const std::vector<Trio> truth(truthRows.begin(), truthRows.end());
    SibshipCounts sibships[2];
    const int n = static_cast<int>(truth.size());
    // The reports list only offspring with candidates or trios, so only the table they were made
    // from tells how many offspring there are; it usually lies beside them.
    const std::filesystem::path sonsPath = dir / SONS_TABLE;
    if (std::filesystem::exists(sonsPath)) {
      std::size_t sons = 0;
      // sons is filled inside the lambda, so its value counts only when readOrReport returns true;
      // any other result ends the run before the sizes are compared.
      if (!readOrReport(
              COMMAND,
              [&] {
                sons = Data(sonsPath.string(), context.missingCode, std::string(COMMENT_MARKER),
                            context.threads)
                           .rows.size();
              },
              sonsPath.string())) {
        return EXIT_BAD_INPUT;
      }
      const std::optional<Problem> problem =
          truthSizeProblem(o.truth, truth.size(), sonsPath.string(), sons);
      if (problem) return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
    }
    const std::string famFile = (dir / FAMILY_REPORT).string();
    BestCounts best;
    const bool withBest = std::filesystem::exists(bestPath);
    // best without a radius needs no run of the program: its table is scored alone.
    std::optional<FamilyReport> report;
    // Without best.tsv there is nothing else to score, so Fam.out is read even if it is not there
    // and the reader has to deal with that. With best.tsv, a missing Fam.out just leaves report
    // empty.
    if (!withBest || std::filesystem::exists(famFile)) report = readFamilyReport(famFile);
    if (report) {
      // Runs before triosPerOffspring, countTrios and scoreTrios, which all receive these trios
      // sized by the truth.
      for (const FamilyTrio& t : report->trios) checkOffspring(t.offspring, n, famFile, t.line);
    }
    if (withBest) {
      // The account is judged before the rows are read, so that a shard or another radius is named
      // as the cause, and not the first row whose trio count happens to differ.
      if (const std::filesystem::path accountFile = dir / accountPath(BEST_FILE);
          std::filesystem::exists(accountFile)) {
        const std::string problem =
            accountProblem(readAccount(accountFile), bestPath.string(), sonsPath, report);
        if (!problem.empty()) return fail(COMMAND, EXIT_BAD_INPUT, problem);
      }
      const std::vector<BestRow> picks = readBestRows(bestPath).rows;
      const std::vector<int> trios =
          report ? triosPerOffspring(report->trios, n) : std::vector<int>();
      // With a radius, best lists as many trios as Fam.out at the same radius: anything else is
      // another run's table.
      for (std::size_t i = 0; i < picks.size(); ++i) {
        const BestRow& pick = picks[i];
        checkOffspring(pick.offspring, n, bestPath.string(), pick.line);
        // Row i is matched with offspring i + 1 by position. A row that records no trio count, or
        // a folder without Fam.out, is not compared.
        if (report && pick.trios && *pick.trios != static_cast<std::size_t>(trios[i])) {
          throw InputError(bestPath.string(), pick.line,
                           staleBest(i + 1, *pick.trios, famFile,
                                     static_cast<std::size_t>(trios[i]), report->radius));
        }
      }
      // A row numbered beyond the truth has already failed above, with its line; this catches a
      // table with too few rows before anything is scored.
      if (picks.size() != truth.size()) {
        throw InputError(bestPath.string(), "has " + std::to_string(picks.size()) +
                                                " offspring, the truth " + std::to_string(n));
      }
      if (!o.ids.empty()) {
        std::string warning;
        const IdNames names = readIdsFor(o.ids, dir / PARENTS_TABLE, sonsPath, warning);
        if (!warning.empty()) note(COMMAND, warning);
        // Only this score goes through the individuals' names. The sibships below are scored from
        // the rows as read, with or without ids.
        best = scoreBest(byIndividual(picks, truth, names), truth);
      } else {
        best = scoreBest(picks, truth);
      }
      sibships[0] = scoreSibships(picks, truthRows, Sex::mother);
      sibships[1] = scoreSibships(picks, truthRows, Sex::father);
    }
    std::optional<TrioCounts> trioCounts;
    std::optional<TruthCounts> truthCounts;
    if (report) {
      trioCounts = countTrios(report->trios, n);
      truthCounts = scoreTrios(report->trios, truth);
    }
    // The pointers are null for a source that was not read, which is how measuresOf knows which
    // groups to leave out. best exists either way, so withBest has to decide for it.
    measures = measuresOf(n, report ? &*trioCounts : nullptr, report ? &*truthCounts : nullptr,
                          withBest ? &best : nullptr);
    if (withBest) {
      sibshipMeasures(measures, sibships[0], true);
      sibshipMeasures(measures, sibships[1], false);
    }
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }
  // Row 0 is the header. --tsv prints the keys, fixed names for other programs to read; the
  // aligned table prints the labels, whose leading spaces show the groups.
  std::vector<std::vector<std::string>> rows = {{o.tsv ? "measure" : "", "count", "%"}};
  for (const Measure& m : measures) rows.push_back({o.tsv ? m.key : m.label, m.value, m.share});
  std::cout << (o.tsv ? tsvTable(rows) : alignedTable(rows));
  return EXIT_DONE;
}

void addScoreCommand(CLI::App& app, CommandRun& run) {
  // The shared pointer keeps the options alive for the stored run, which starts only after the
  // command line has been parsed.
  auto options = std::make_shared<ScoreOptions>();
  CLI::App* c =
      app.add_subcommand(std::string(COMMAND),
                         "Compare Fam.out (and best.tsv) with the truth.tsv of a simulated cohort");
  c->add_option("--truth", options->truth, "truth.tsv written by simulate")->required();
  c->add_option("--dir", options->dir, "where Fam.out and best.tsv are")->capture_default_str();
  c->add_flag("--tsv", options->tsv, "tab-separated table");
  c->add_option("--ids", options->ids,
                "ids.tsv: best.tsv's rows scored by the individuals they name, an adult of "
                "unknown sex (sex U) on either side");
  c->callback([&run, options] {
    run = [options](const RunContext& context) { return runScore(*options, context); };
  });
}
