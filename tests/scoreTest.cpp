/*
 * Runs the score command against real reports and checks its counts, messages and exit status.
 * Each test writes genotype tables into a temporary folder, has the main program make its reports
 * from them, and then lets score compare those with a truth table. The first test also runs best
 * and recounts best.tsv independently; its later steps overwrite the files of the earlier ones, so
 * their order matters. The others vary the truth, or the sons table beside the reports, and look
 * at what score refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/reports.h"
#include "formats/truth.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "support.h"

namespace {

using support::readFile;
using support::runTools;
using support::tsvRows;
using support::writeFile;

// score reads best.tsv as best writes it: its counts must be those of the table's own rows.
TEST(Score, CountsTheBestTrioOfEveryOffspringAsBestWroteIt) {
  support::ScopedTempDir dir;
  SimulationOptions o;
  o.seed = 8;
  o.loci = 8;
  o.mothers = 40;
  o.fathers = 40;
  o.offspring = 300;
  o.error = 0.02;
  o.missing = 0.02;
  o.unsampledFathers = 0.1;
  const CohortText cohort = simulateText(o);
  writeFile("parents.PAR", cohort.parents);
  writeFile("sons.PRO", cohort.sons);
  writeFile("truth.tsv", cohort.truth);
  // The radius goes in on standard input and must equal best's --radius below, since score refuses
  // a best.tsv made at another radius than Fam.out.
  ASSERT_EQ(support::runBinary(dir.path(), "4\n").status, 0);
  const support::ToolRun best = runTools(dir.path(), {"best", "--radius", "4", "--calibrate", "0"});
  ASSERT_EQ(best.status, 0) << best.err;

  const std::vector<Trio> truth = parseTruth(cohort.truth, "truth.tsv");
  // A key that is looked up but was never counted reads as 0, so a measure score prints for a kind
  // of row that did not occur is held to 0.
  std::map<std::string, int> expected;
  const std::vector<std::vector<std::string>> rows = tsvRows(readFile("best.tsv"));
  // One row for each offspring plus the header.
  ASSERT_EQ(rows.size(), truth.size() + 1);
  // Columns are found by their header name. An unknown name gives rows[0].size(), which the
  // assertion below catches before it is used as an index.
  const auto at = [&rows](const char* name) {
    return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), name) -
                                    rows[0].begin());
  };
  const std::size_t confidence = at("confidence");
  const std::size_t trios = at("trios");
  ASSERT_LT(std::max(confidence, trios), rows[0].size());
  for (std::size_t r = 1; r < rows.size(); ++r) {
    // Offspring are numbered from 1, the truth vector from 0.
    const Trio& p = truth[static_cast<std::size_t>(std::stoi(rows[r][0]) - 1)];
    const int mother = rows[r][1].empty() ? 0 : std::stoi(rows[r][1]);
    const int father = rows[r][2].empty() ? 0 : std::stoi(rows[r][2]);
    // With a truth of 12 and 2005, the row 12/2005 is exact, 12 alone is partial and 12/2007 is
    // wrong. An empty cell reads as 0, so an empty row is exact when the truth has neither parent,
    // and a parent named where the truth has 0 is wrong.
    const bool exact = mother == p.mother && father == p.father;
    const bool wrong = (mother != 0 && mother != p.mother) || (father != 0 && father != p.father);
    expected[exact ? "best_exact" : wrong ? "best_wrong" : "best_partial"] += 1;
    const bool trio = mother != 0 && father != 0;
    // The shape depends only on how many parents are named, not on whether they are right. Its
    // "best_partial" gets a suffix before it is counted, so it stays apart from the verdict of
    // that name above.
    const std::string shape = trio                         ? "best_trio"
                              : mother != 0 || father != 0 ? "best_partial"
                                                           : "best_empty";
    expected[shape + "_rows"] += 1;
    // A full trio that is right counts as best_trio_exact; a right row with a parent left open
    // counts as best_partial_right or best_empty_right.
    if (exact) expected[shape + (trio ? "_exact" : "_right")] += 1;
    if (rows[r][confidence] == "strict") {
      expected["best_strict_rows"] += 1;
      if (exact) expected["best_strict_exact"] += 1;
    }
  }
  const support::ToolRun score = runTools(dir.path(), {"score", "--truth", "truth.tsv", "--tsv"});
  ASSERT_EQ(score.status, 0) << score.err;
  int seen = 0;
  for (const std::vector<std::string>& measure : tsvRows(score.out)) {
    if (measure[0].find("best") == std::string::npos) continue;
    ++seen;
    EXPECT_EQ(std::stoi(measure[1]), expected[measure[0]]) << measure[0];
  }
  // Three verdicts, three shapes, their three counts of right rows and two for the strict level
  // make 11. Without this check a measure missing from the output would go unnoticed.
  EXPECT_EQ(seen, 11);
  // The cohort must hold enough right and enough partial rows for the counts above to mean
  // something.
  EXPECT_GT(expected["best_exact"], 200);
  EXPECT_GT(expected["best_partial_rows"], 5);

  // A best.tsv that lacks an offspring, or lists one out of place, is another run's table.
  const std::string table = readFile("best.tsv");
  // The search starts before the final line break, so it finds the one that ends the row before
  // the last. In "a\nb\n" it starts at 2, finds 1 and gives 2, where "b\n" begins.
  const std::size_t lastRow = table.rfind('\n', table.size() - 2) + 1;
  writeFile("best.tsv", table.substr(0, lastRow));
  const support::ToolRun shorter = runTools(dir.path(), {"score", "--truth", "truth.tsv"});
  EXPECT_EQ(shorter.status, 1);
  EXPECT_EQ(shorter.err, "parentage-tools score: ./best.tsv: has 299 offspring, the truth 300\n");
  writeFile("best.tsv", table + table.substr(lastRow));
  const support::ToolRun twice = runTools(dir.path(), {"score", "--truth", "truth.tsv"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err,
            "parentage-tools score: ./best.tsv:302: offspring 300, expected offspring 301: best "
            "writes every offspring once, in order\n");
  EXPECT_EQ(twice.out, "");

  // Another run's table of as many offspring passes those checks. best's account beside it
  // names its radius and tables; without the account, its trios column, which counts each
  // offspring's trios at best's radius, disagrees with Fam.out.
  writeFile("best.tsv", table);
  // Kept in memory because each case below deletes the file and the next needs it back.
  const std::string account = readFile("best.log");
  struct Stale {
    const char* label;
    std::uint64_t seed;  // of the tables Fam.out is made from
    int radius;
    std::string accountSays;
  };
  // Each case changes one thing: the first keeps seed 8, and so the tables, but takes radius 2;
  // the second keeps radius 4 but takes other tables.
  const Stale cases[] = {
      {"another radius", 8, 2,
       "Fam.out is parentage's run at radius 2, but ./best.tsv was made at radius 4 (./best.log): "
       "run parentage at radius 4 again, or best --radius 2"},
      {"other tables", 9, 4,
       "./best.tsv was made from other tables: ./best.log gives sons.PRO as "},
  };
  for (const Stale& stale : cases) {
    SCOPED_TRACE(stale.label);
    // Only the seed changes, so the other cohort also has 300 offspring and passes the checks on
    // number and order.
    o.seed = stale.seed;
    const CohortText other = simulateText(o);
    writeFile("parents.PAR", other.parents);
    writeFile("sons.PRO", other.sons);
    ASSERT_EQ(support::runBinary(dir.path(), std::to_string(stale.radius) + "\n").status, 0);
    writeFile("best.log", account);
    const support::ToolRun told = runTools(dir.path(), {"score", "--truth", "truth.tsv"});
    EXPECT_EQ(told.status, 1);
    // 23 is the length of "parentage-tools score: ". Only the start is compared, as the second
    // case's message goes on after the expected text.
    EXPECT_EQ(told.err.substr(0, 23 + stale.accountSays.size()),
              "parentage-tools score: " + stale.accountSays);

    // With the account gone, score has only the trios column left to tell the tables apart.
    std::filesystem::remove("best.log");
    std::vector<int> listed(static_cast<std::size_t>(o.offspring), 0);
    for (const FamilyTrio& t : readFamilyReport("Fam.out").trios) ++listed[t.offspring - 1];
    // Finds the first row whose count differs from Fam.out, which is the one score must name. Row
    // r is offspring r but line r + 1 of the file, because of the header.
    std::size_t r = 1;
    while (r < rows.size() && std::stoi(rows[r][trios]) == listed[r - 1]) ++r;
    ASSERT_LT(r, rows.size());
    const support::ToolRun run = runTools(dir.path(), {"score", "--truth", "truth.tsv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "parentage-tools score: ./best.tsv:" + std::to_string(r + 1) +
                           ": offspring " + std::to_string(r) + " has " + rows[r][trios] +
                           " trios, ./Fam.out lists " + std::to_string(listed[r - 1]) +
                           ": another run's table; run best with Fam.out's radius (" +
                           std::to_string(stale.radius) + ") again\n");
    EXPECT_EQ(run.out, "");
  }
}

// Fam.out can only show that the truth is not too short; the sons.PRO beside it counts the
// offspring, and score holds the truth to it by sweep's rule.
TEST(Score, RefusesATruthOfOtherOffspringThanTheSonsTableBesideTheReports) {
  // The reports stay the same for all cases; what varies is the truth and whether sons.PRO lies
  // beside them.
  support::ScopedTempDir dir;
  std::filesystem::create_directory("run");
  writeFile("run/parents.PAR", support::SMALL_PARENTS);
  writeFile("run/sons.PRO", support::SMALL_SONS);
  ASSERT_EQ(support::runBinary(dir.path() / "run", "2\n").status, 0);
  const std::string rows = "offspring\tmother\tfather\n1\t102\t2001\n2\t103\t2001\n";
  struct Case {
    const char* label;
    std::string truth;
    bool sonsBeside;
    const char* error;  // empty: scored
  };
  const Case cases[] = {
      {"one offspring too many", rows + "3\t0\t0\n4\t101\t2002\n", true,
       "parentage-tools score: truth.tsv has 4 offspring, run/sons.PRO 3\n"},
      {"one offspring too few", rows, true,
       "parentage-tools score: truth.tsv has 2 offspring, run/sons.PRO 3\n"},
      {"the cohort's own", rows + "3\t0\t0\n", true, ""},
      // Without the table nothing tells the cohort's size.
      {"no sons.PRO beside the reports", rows + "3\t0\t0\n4\t101\t2002\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile("truth.tsv", c.truth);
    // The table is moved to the working directory, not deleted, so the case also shows that score
    // does not pick it up there. It goes back before the checks, ready for whatever follows.
    if (!c.sonsBeside) std::filesystem::rename("run/sons.PRO", "sons.PRO");
    const support::ToolRun run =
        runTools(dir.path(), {"score", "--truth", "truth.tsv", "--dir", "run"});
    if (!c.sonsBeside) std::filesystem::rename("sons.PRO", "run/sons.PRO");
    EXPECT_EQ(run.err, c.error);
    // A refusal means status 1 and nothing on standard output; a scored run means status 0, an
    // empty error stream and some output.
    EXPECT_EQ(run.status, std::string(c.error).empty() ? 0 : 1);
    EXPECT_EQ(run.out.empty(), !std::string(c.error).empty());
  }
  // A sons table that cannot be read is named: it is not the one in the working directory.
  writeFile("run/sons.PRO", "150 NA 210 214\n");
  const support::ToolRun unreadable =
      runTools(dir.path(), {"score", "--truth", "truth.tsv", "--dir", "run"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err.rfind("parentage-tools score: run/sons.PRO: There was a problem", 0), 0u)
      << unreadable.err;
}

// A truth that never ends is refused at once, not read until memory or a header check gives out.
TEST(Score, RefusesADeviceAsTheTruth) {
  support::ScopedTempDir dir;
  writeFile("parents.PAR", support::SMALL_PARENTS);
  writeFile("sons.PRO", support::SMALL_SONS);
  // The reports are made first, so that the truth is what score has left to refuse.
  ASSERT_EQ(support::runBinary(dir.path(), "2\n").status, 0);
  const support::ToolRun run = runTools(dir.path(), {"score", "--truth", "/dev/zero"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "parentage-tools score: /dev/zero: a device, not a file; give the file itself\n");
}

}  // namespace
