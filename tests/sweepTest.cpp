/*
 * Runs the built tools on simulated cohorts in scratch directories and checks that sweep's table,
 * its suggestion on the error stream and its chart agree with one another and with the other
 * programs. simulateText supplies parents.PAR, sons.PRO and truth.tsv; for each radius the main
 * program then writes reports that countsOfReports tallies independently, and best and score run
 * after it on the same directory. byHeader and numberAfter pull single figures out of the table
 * and the suggestion. The remaining tests cover the PNG path, the reading of radius lists, and the
 * status and message of refused calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/reports.h"
#include "formats/truth.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "support.h"
#include "tools/sweep.h"

namespace {

using support::readFile;
using support::runTools;
using support::tsvRows;
using support::writeFile;

std::map<std::string, std::string> byHeader(const std::vector<std::string>& header,
                                            const std::vector<std::string>& row) {
  std::map<std::string, std::string> m;
  // Cells pair by position up to the shorter of the two rows, so a column cut off has no entry.
  // Reading it with operator[] then yields an empty string, on which stoi and stoll throw and the
  // test fails.
  for (std::size_t c = 0; c < header.size() && c < row.size(); ++c) m[header[c]] = row[c];
  return m;
}

// What the program's own reports say at one radius, counted here without the library's counting.
std::map<std::string, long long> countsOfReports(const std::filesystem::path& dir, int offspring,
                                                 const std::vector<Trio>& truth) {
  const FamilyReport fam = readFamilyReport(dir / "Fam.out");
  const ParentReport parents = readParentReport(dir / "Parent.out");
  std::map<int, int> per;
  std::set<int> trueFound;
  for (const FamilyTrio& t : fam.trios) {
    ++per[t.offspring];
    // Offspring are numbered from 1 and truth from 0: offspring 1 is truth[0].
    const Trio& p = truth[static_cast<std::size_t>(t.offspring - 1)];
    if (t.mother == p.mother && t.father == p.father) trueFound.insert(t.offspring);
  }
  std::map<std::string, long long> c;
  c["trios"] = static_cast<long long>(fam.trios.size());
  c["candidates"] = static_cast<long long>(parents.candidates.size());
  for (int i = 1; i <= offspring; ++i) {
    const int n = per.count(i) ? per[i] : 0;
    // Each offspring falls into one of these three classes and, below, into one of the classes by
    // truth. With two trios of which one is true it adds 1 to several_trios and to true_listed,
    // and 0 to true_only.
    c[n == 0 ? "no_trio" : n == 1 ? "one_trio" : "several_trios"] += 1;
    const Trio& p = truth[static_cast<std::size_t>(i - 1)];
    // A parent number of 0 marks one that was not sampled. This is asked first, since such an
    // offspring has no complete true trio to find.
    if (p.mother == 0 || p.father == 0) {
      c[n > 0 ? "unsampled_with_trio" : "unsampled_no_trio"] += 1;
    } else if (trueFound.count(i)) {
      c["true_listed"] += 1;
      c["true_only"] += n == 1;
    } else {
      c[n > 0 ? "none_true" : "sampled_no_trio"] += 1;
    }
  }
  // A class nobody falls into may have no key, so the caller reads a missing one as 0; trios and
  // candidates are set in any case.
  return c;
}

// Every radius of a sweep must count what the program, best and score count at that radius.
TEST(Sweep, AgreesWithTheProgramAndScoreAtEveryRadius) {
  struct Shape {
    const char* label;
    int loci, mothers, fathers, offspring;
    double error, missing, unsampled;
    int nullLoci = 0;  // the first loci, each with a null allele of frequency `null`
    double null = 0;
  };
  // Null alleles are where the sweep's model once parted from best's: best estimates them.
  const Shape shapes[] = {{"typical noise", 10, 40, 40, 300, 0.02, 0.02, 0.1},
                          {"few loci, many trios", 4, 30, 30, 120, 0.05, 0.05, 0.2},
                          {"null alleles", 6, 30, 30, 120, 0.02, 0.02, 0.1, 3, 0.15}};
  long long bestWrongSeen = 0;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.label);
    support::ScopedTempDir dir;
    SimulationOptions o;
    // A fixed seed makes the cohort repeatable; the lower bounds at the end of the loop and of the
    // test depend on what it yields.
    o.seed = 31;
    o.loci = shape.loci;
    o.mothers = shape.mothers;
    o.fathers = shape.fathers;
    o.offspring = shape.offspring;
    o.error = shape.error;
    o.missing = shape.missing;
    o.unsampledMothers = shape.unsampled;
    o.unsampledFathers = shape.unsampled;
    o.nulls.assign(static_cast<std::size_t>(shape.nullLoci), shape.null);
    const CohortText cohort = simulateText(o);
    writeFile("parents.PAR", cohort.parents);
    writeFile("sons.PRO", cohort.sons);
    writeFile("truth.tsv", cohort.truth);
    const std::vector<Trio> truth = parseTruth(cohort.truth, "truth.tsv");

    const support::ToolRun sweep = runTools(
        dir.path(), {"sweep", "--radii", "0-8:2,5", "--truth", "truth.tsv", "--best", "--tsv"});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_NE(sweep.err.find("suggested radius: "), std::string::npos);
    const std::vector<std::vector<std::string>> rows = tsvRows(sweep.out);
    ASSERT_EQ(rows.size(), 7u);  // header and radii 0, 2, 4, 5, 6, 8
    long long severalSeen = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      std::map<std::string, std::string> row = byHeader(rows[0], rows[r]);
      const int radius = std::stoi(row["radius"]);
      SCOPED_TRACE("radius " + std::to_string(radius));
      // Typing the radius to the program replaces the reports in the directory, so this has to
      // precede the counting and, further down, score.
      ASSERT_EQ(support::runBinary(dir.path(), std::to_string(radius) + "\n").status, 0);
      const std::map<std::string, long long> expected =
          countsOfReports(dir.path(), o.offspring, truth);
      for (const char* key :
           {"no_trio", "one_trio", "several_trios", "trios", "true_listed", "true_only",
            "none_true", "sampled_no_trio", "unsampled_with_trio", "unsampled_no_trio"}) {
        const auto it = expected.find(key);
        EXPECT_EQ(std::stoll(row[key]), it == expected.end() ? 0 : it->second) << key;
      }
      const double perOffspring = static_cast<double>(expected.at("candidates")) / o.offspring;
      // Half a unit of the second decimal, which allows for a value rounded to two places: 301 /
      // 120 = 2.5083 shown as 2.51 is off by 0.0017.
      EXPECT_NEAR(std::stod(row["candidates_per_offspring"]), perOffspring, 0.005);
      severalSeen += std::stoll(row["several_trios"]);

      const support::ToolRun best =
          runTools(dir.path(), {"best", "--radius", std::to_string(radius), "--calibrate", "0"});
      ASSERT_EQ(best.status, 0) << best.err;
      // score is given no radius: it judges what the program and best last left in the directory,
      // hence the order of the three runs.
      const support::ToolRun score =
          runTools(dir.path(), {"score", "--truth", "truth.tsv", "--tsv"});
      ASSERT_EQ(score.status, 0) << score.err;
      // The loop below compares only names that both tables have, so a renamed column would drop
      // out silently; this set proves that the six best_ measures were really compared.
      std::set<std::string> compared;
      for (const std::vector<std::string>& measure : tsvRows(score.out)) {
        if (row.count(measure[0]) && measure[0] != "trios_per_offspring") {
          EXPECT_EQ(measure[1], row[measure[0]]) << "score's " << measure[0];
          compared.insert(measure[0]);
        }
      }
      for (const char* key : {"best_exact", "best_wrong", "best_partial", "best_trio_exact",
                              "best_partial_rows", "best_partial_right"}) {
        EXPECT_TRUE(compared.count(key)) << key << " not compared";
      }
      bestWrongSeen += std::stoll(row["best_wrong"]);
    }
    // Offspring with several trios are where a wrong count would hide.
    EXPECT_GT(severalSeen, 10);
  }
  EXPECT_GT(bestWrongSeen, 0);  // counts that are all exact could not show a mix-up
}

// The number after `before` in `text`, or -1.
long long numberAfter(const std::string& text, const std::string& before) {
  const std::size_t at = text.find(before);
  if (at == std::string::npos) return -1;
  // stoll skips leading blanks and stops at the first character that is no digit, so words may
  // follow the number; it throws if none comes first. Only the first occurrence of before counts.
  return std::stoll(text.substr(at + before.size()));
}

// Once the sentence said 48 best trios were wrong where the table's best_wrong said 0, and the
// chart took all offspring as the denominator where the sentence took the sampled ones.
TEST(Sweep, SuggestionTableAndChartGiveTheSameCounts) {
  support::ScopedTempDir dir;
  SimulationOptions o;
  o.seed = 12;
  o.loci = 6;
  o.mothers = 30;
  o.fathers = 30;
  o.offspring = 200;
  o.error = 0.03;
  o.missing = 0.02;
  o.unsampledMothers = 0.15;
  o.unsampledFathers = 0.15;
  const CohortText cohort = simulateText(o);
  writeFile("parents.PAR", cohort.parents);
  writeFile("sons.PRO", cohort.sons);
  writeFile("truth.tsv", cohort.truth);
  const support::ToolRun sweep =
      runTools(dir.path(), {"sweep", "--radii", "0-8:2", "--truth", "truth.tsv", "--best", "--plot",
                            "sweep.svg", "--tsv"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  const std::string& sentence = sweep.err;
  // Without a suggestion this is -1, which matches no row, and the check that row is filled then
  // stops the test.
  const long long radius = numberAfter(sentence, "suggested radius: ");
  std::map<std::string, std::string> row;
  const std::vector<std::vector<std::string>> rows = tsvRows(sweep.out);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r][0] == std::to_string(radius)) row = byHeader(rows[0], rows[r]);
  }
  ASSERT_FALSE(row.empty()) << sentence;
  EXPECT_EQ(numberAfter(sentence, "the best trio is the true one for "),
            std::stoll(row["best_trio_exact"]));
  // The number must come straight after the phrase: a word between them would make stoll throw.
  EXPECT_EQ(numberAfter(sentence, "; there "), std::stoll(row["best_wrong"]));
  EXPECT_NE(sentence.find(" best rows name a wrong parent (best_wrong)"), std::string::npos);
  // best_exact also counts partial rows that are right. Only when it is the larger can the test
  // notice a sentence that quotes one count for the other.
  EXPECT_GT(std::stoll(row["best_exact"]), std::stoll(row["best_trio_exact"]))
      << "partial rows right, nothing to tell apart";

  // Takes the first " of " in the sentence, so wording added before it could shift the match to
  // another number.
  const long long sampled = numberAfter(sentence, std::string(" of "));
  const std::string chart = readFile("sweep.svg");
  EXPECT_NE(
      chart.find("% of the " + std::to_string(sampled) + " offspring with both parents sampled"),
      std::string::npos);
  EXPECT_NE(chart.find("% of all 200 offspring"), std::string::npos);
  EXPECT_NE(chart.find(">suggested radius " + std::to_string(radius) + "<"), std::string::npos);
}

TEST(Sweep, PlotsPngThroughRsvgConvertOrSaysWhatIsMissing) {
  support::ScopedTempDir dir;
  SimulationOptions o;
  o.seed = 5;
  o.mothers = 10;
  o.fathers = 10;
  o.offspring = 30;
  const CohortText cohort = simulateText(o);
  writeFile("parents.PAR", cohort.parents);
  writeFile("sons.PRO", cohort.sons);

  // No renderer on PATH: refused before the sweep, nothing written.
  const support::Run without =
      support::execute(dir.path(), {.program = PARENTAGE_TOOLS_BINARY,
                                    .args = {"sweep", "--radii", "0,2", "--plot", "sweep.png"},
                                    .environment = {"PATH=/nonexistent"}});
  // Status 1 stands for a lack in the surroundings, as with unreadable files; misused options give
  // 2 in the tests below.
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.errors,
            "parentage-tools sweep: sweep.png: a PNG chart needs rsvg-convert, which is not "
            "installed; install Debian's librsvg2-bin (scripts/install-deps --png), or name an "
            ".svg file\n");
  EXPECT_EQ(without.console, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "sweep.png"));

  const support::ToolRun with =
      runTools(dir.path(), {"sweep", "--radii", "0,2", "--plot", "sweep.png"});
  if (with.status == 1 && with.err.find("needs rsvg-convert") != std::string::npos) {
    GTEST_SKIP() << "rsvg-convert is not installed (scripts/install-deps --png or --ci)";
  }
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(readFile("sweep.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(Sweep, RadiusListsReadAsRangesAndItemsOrSayWhatIsWrong) {
  struct Case {
    const char* list;
    std::vector<int> radii;
    const char* problem;
  };
  // Good lists are expected sorted and without repeats: 8,0-4:2,2 reads as 8, then 0, 2, 4, then
  // 2, and gives 0, 2, 4, 8. An item of -2 has no number before its dash and is refused as a
  // malformed range, not as a negative radius.
  const Case cases[] = {
      {"0,2,4,6,8", {0, 2, 4, 6, 8}, ""},
      {"0-10:2", {0, 2, 4, 6, 8, 10}, ""},
      {"8,0-4:2,2", {0, 2, 4, 8}, ""},
      {"3-5", {3, 4, 5}, ""},
      {"", {}, "no radius"},
      {"2,", {}, "an empty item"},
      {"-2", {}, "'-2' is no range FROM-TO or FROM-TO:STEP"},
      {"4-2:1", {}, "'4-2:1' runs downwards"},
      {"10-0:2", {}, "'10-0:2' runs downwards"},
      {"0-8:0", {}, "'0-8:0' has a step below 1"},
      {"0-8:x", {}, "'0-8:x' is no range FROM-TO or FROM-TO:STEP"},
      {"0-100000", {}, "more than 200 radii"},
      {"a", {}, "'a' is no radius of 0 or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    std::vector<int> radii;
    EXPECT_EQ(support::textOf(radiiProblem(c.list, radii)), c.problem);
    if (std::string(c.problem).empty()) {
      EXPECT_EQ(radii, c.radii);
    }
  }
}

TEST(Sweep, BadOptionsAndInputsGiveOneMessageAndTheirStatus) {
  support::ScopedTempDir dir;
  // One offspring only: the two rows of sons.PRO written at the end then disagree with it.
  writeFile("truth.tsv", "offspring\tmother\tfather\n1\t1\t2000\n");
  writeFile("bad-truth.tsv", "offspring mother father\n");
  struct Case {
    const char* label;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // No table exists while these cases run. That a bad option, an unreadable truth or an unwritable
  // plot is still the one reported means that those are checked before parents.PAR is missed.
  // ./truth.tsv is spelt differently from truth.tsv and has to be recognised as the same file.
  const Case cases[] = {
      {"no radii", {"sweep"}, 2, "--radii is required"},
      {"bad radii",
       {"sweep", "--radii", "0-x"},
       2,
       "--radii: '0-x' is no range FROM-TO or FROM-TO:STEP (write radii of 0 or more as 0,2,4 "
       "or 0-10:2)"},
      {"no tables", {"sweep", "--radii", "2"}, 1, "can not find parents.PAR"},
      {"truth unreadable", {"sweep", "--radii", "2", "--truth", "none.tsv"}, 1, "none.tsv"},
      {"truth header",
       {"sweep", "--radii", "2", "--truth", "bad-truth.tsv"},
       1,
       "bad-truth.tsv:1:"},
      {"empty truth name", {"sweep", "--radii", "2", "--truth", ""}, 2, "--truth needs a file"},
      {"empty plot name", {"sweep", "--radii", "2", "--plot", ""}, 2, "--plot needs a file"},
      {"best without truth", {"sweep", "--radii", "2", "--best"}, 2, "--best needs --truth"},
      {"plot over the truth",
       {"sweep", "--radii", "2", "--truth", "truth.tsv", "--plot", "./truth.tsv"},
       2,
       "--plot ./truth.tsv is one of the input files"},
      {"plot into a missing directory",
       {"sweep", "--radii", "2", "--plot", "missing/sweep.svg"},
       1,
       "missing/sweep.svg: cannot be written"},
      {"score without truth", {"score"}, 2, "--truth is required"},
      {"score without Fam.out", {"score", "--truth", "truth.tsv"}, 1, "Fam.out: cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const support::ToolRun run = runTools(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refused call prints nothing on standard output, so a script cannot take half a table for a
    // result.
    EXPECT_EQ(run.out, "");
  }
  // The tables' own checks speak as in the program, and the truth must match the offspring.
  writeFile("parents.PAR", "120 122 1\n124 126 2000\n");
  writeFile("sons.PRO", "");
  EXPECT_EQ(runTools(dir.path(), {"sweep", "--radii", "2"}).err,
            "parentage-tools sweep: EMPTY SONS FILE\n");
  writeFile("sons.PRO", "120 124\n120 126\n");
  const support::ToolRun mismatch =
      runTools(dir.path(), {"sweep", "--radii", "2", "--truth", "truth.tsv"});
  EXPECT_EQ(mismatch.status, 1);
  EXPECT_EQ(mismatch.err, "parentage-tools sweep: truth.tsv has 1 offspring, sons.PRO 2\n");
  // A plot over a table would destroy it: refused before the sweep.
  const support::ToolRun overTable =
      runTools(dir.path(), {"sweep", "--radii", "2", "--plot", "sons.PRO"});
  EXPECT_EQ(overTable.status, 2);
  EXPECT_EQ(overTable.err, "parentage-tools sweep: --plot sons.PRO is one of the input files\n");
  // The message alone would not prove it: the table is read back to see that it was not truncated
  // before the refusal.
  EXPECT_EQ(readFile("sons.PRO"), "120 124\n120 126\n");
}

}  // namespace
