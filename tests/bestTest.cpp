// `best`: the command around the library's scoring, through the binary and in process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bestAccount.h"
#include "formats/bestReader.h"
#include "formats/fingerprint.h"
#include "formats/reports.h"
#include "formats/textFile.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "stats/parentageModel.h"
#include "support.h"
#include "tools/best.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> cells(std::string_view line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

TEST(BestCommand, WritesOneRowPerOffspringWithTheTriosOfFamOut) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  writeFile("ids.tsv", SMALL_IDS);
  ASSERT_EQ(runBinary(dir.path(), "2\n").status, 0);
  const FamilyReport fam = readFamilyReport("Fam.out");

  // Three offspring are too few to estimate anything from: the shares and the error rate given,
  // and the tail's shape stays at its priors.
  const std::vector<std::string> given = {"--error", "0.01", "--unsampled", "0.1"};
  std::vector<std::string> args = {"best", "--radius", "2", "--calibrate", "0", "--ids", "ids.tsv"};
  args.insert(args.end(), given.begin(), given.end());
  const ToolRun run = runTools(dir.path(), args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "parentage-tools best: error rate 0.0100 (given); unsampled mothers 0.1000 (given), "
            "fathers 0.1000 (given); misreads 94.9% ladder shifts (decay 0.1040 per further "
            "step), 5.1% gross (estimated); relatives of a candidate among the unsampled: 0.0000 "
            "of mothers, 0.0000 of fathers (estimated); estimate settled after 3 rounds\n");
  EXPECT_EQ(run.out, "");
  const std::string table = readFile("best.tsv");
  const std::vector<std::string_view> lines = splitLines(table);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\t"
            "delta\trunner_up_mother\trunner_up_father\trunner_up_posterior\ttrios\tloci\t"
            "mismatches\toffsets\tconfidence\toutside_radius\tmother_vs_relative\t"
            "father_vs_relative\toffspring_name\tmother_name\tfather_name");
  const std::vector<std::string> header = cells(lines[0]);
  const auto at = [&header](std::string_view name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  for (std::size_t i = 1; i <= 2; ++i) {
    SCOPED_TRACE("offspring " + std::to_string(i));
    const std::vector<std::string> row = cells(lines[i]);
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(row[0], std::to_string(i));
    std::size_t trios = 0;
    for (const FamilyTrio& t : fam.trios) trios += t.offspring == static_cast<int>(i);
    EXPECT_EQ(row[at("trios")], std::to_string(trios));
    // A named side's posterior is at least the row's own.
    for (const std::size_t side : {at("mother_posterior"), at("father_posterior")}) {
      if (!row[side].empty()) {
        EXPECT_GE(std::stod(row[side]), std::stod(row[at("posterior")]));
      }
    }
    // A runner-up, whose posterior the delta is the log odds against (to the four decimals) but
    // for a relative of a named parent: the row's posterior counts it, and delta measures to it.
    ASSERT_FALSE(row[at("delta")].empty());
    const double runnerUp = std::stod(row[at("runner_up_posterior")]);
    ASSERT_GT(runnerUp, 0);
    EXPECT_LE(runnerUp, std::stod(row[at("posterior")]));
    EXPECT_GE(std::log(std::stod(row[at("posterior")]) / runnerUp) + 0.05,
              std::stod(row[at("delta")]));
    EXPECT_NE(row[at("runner_up_mother")] + "|" + row[at("runner_up_father")],
              row[1] + "|" + row[2]);
  }
  // Offspring 1 carries mother 101's genotype, and father 2001 has the alleles it passed on.
  const std::vector<std::string> first = cells(lines[1]);
  EXPECT_EQ(first[1] + " " + first[2], "101 2001");
  EXPECT_EQ(first[at("loci")], "2");
  EXPECT_EQ(first[at("mismatches")], "0");
  EXPECT_EQ(first[at("offsets")], "0,0");
  EXPECT_EQ(
      first[at("offspring_name")] + " " + first[at("mother_name")] + " " + first[at("father_name")],
      "pup-a F-1 M-1");
  // Offspring 2, 154 156 212 216: both its trios need a misread (216 from 101's 214, or 156
  // from 103's 158), while father 2001 (154 156 210 212) alone explains an allele of each locus
  // as typed: the mother's side is left empty, and a trio is the runner-up.
  const std::vector<std::string> second = cells(lines[2]);
  EXPECT_EQ(second[1] + "|" + second[2] + "|" + second[4], "|2001|");
  EXPECT_EQ(second[at("offsets")], "0,0");
  EXPECT_EQ(second[at("mismatches")], "0");
  EXPECT_FALSE(second[at("runner_up_mother")].empty());
  // Offspring 3 has no candidate at radius 2, and both sides empty is its likeliest explanation
  // over every candidate too: mother 103, outside the radius, competes as the runner-up.
  EXPECT_EQ(
      lines[3],
      "3\t\t\t0.9966\t\t\t0.0000\t5.7039\t103\t\t0.00332\t0\t2\t0\t\tstrict\t\t\t\tpup-c\t\t");

  // Without a radius every candidate competes, and no trios are counted.
  args = {"best", "--calibrate", "0", "--out", "free.tsv"};
  args.insert(args.end(), given.begin(), given.end());
  ASSERT_EQ(runTools(dir.path(), args).status, 0);
  const std::string free = readFile("free.tsv");
  for (const std::string_view line : splitLines(free)) {
    if (line.substr(0, 9) == "offspring") continue;
    EXPECT_EQ(cells(line)[at("trios")], "");
  }

  // The same tables give the same bytes, calibration included, and the calibration says how
  // each level fared.
  ASSERT_EQ(runTools(dir.path(), {"best", "--radius", "2", "--out", "a.tsv"}).status, 0);
  const ToolRun again = runTools(dir.path(), {"best", "--radius", "2", "--out", "b.tsv"});
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(readFile("a.tsv"), readFile("b.tsv"));
  EXPECT_NE(again.err.find("(estimated)"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("calibration on 10000 simulated offspring"), std::string::npos)
      << again.err;
  EXPECT_NE(again.err.find("strict (posterior >= 0.95, 95% exact promised): "), std::string::npos)
      << again.err;
  EXPECT_NE(again.err.find("relaxed (posterior >= 0.80, 80% exact promised): "), std::string::npos)
      << again.err;
}

// An ids.tsv made by hand records no tables: its names are used, and best says they are unchecked,
// on standard error and in its account.
TEST(BestCommand, AnIdsFileMadeByHandIsReadWithAWarning) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  writeFile("ids.tsv", SMALL_IDS.substr(SMALL_IDS.find('\n') + 1));
  const ToolRun run = runTools(dir.path(), {"best", "--radius", "2", "--calibrate", "0", "--error",
                                            "0.01", "--unsampled", "0.1", "--ids", "ids.tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string warning =
      "ids.tsv: records no fingerprint of the tables (made by hand?), so its names are not checked "
      "against parents.PAR and sons.PRO; convert writes ids.tsv with the fingerprints";
  EXPECT_TRUE(run.err.starts_with("parentage-tools best: " + warning + "\n")) << run.err;
  EXPECT_NE(readFile("best.log").find(warning), std::string::npos);
  EXPECT_NE(readFile("best.tsv").find("\tpup-a\t"), std::string::npos);
}

TEST(BestCommand, BadOptionsAndTablesGiveOneMessageAndTheirStatus) {
  ScopedTempDir dir;
  fs::create_directory("good");
  writeFile("good/parents.PAR", SMALL_PARENTS);
  writeFile("good/sons.PRO", SMALL_SONS);
  writeFile("good/ids.tsv",
            support::idsFor(SMALL_PARENTS, SMALL_SONS, "role\tnumber\tname\nmother\t101\tF-1\n"));
  // The same individuals in another order: ids.tsv of the other tables would misname them.
  writeFile("good/foreign.tsv",
            support::idsFor(SMALL_SONS, SMALL_PARENTS, "role\tnumber\tname\nmother\t101\tF-1\n"));
  fs::create_directory("empty");
  writeFile("empty/parents.PAR", SMALL_PARENTS);
  writeFile("empty/sons.PRO", "# nothing\n");
  fs::create_directory("text");
  writeFile("text/parents.PAR", SMALL_PARENTS);
  writeFile("text/sons.PRO", "150 NA 210 214\n");
  fs::create_directory("none");
  writeFile("none/sons.PRO", SMALL_SONS);
  struct Case {
    const char* label;
    const char* dir;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<std::string> fast = {"best", "--calibrate", "0", "--radius", "2"};
  auto with = [&fast](std::vector<std::string> more) {
    std::vector<std::string> args = fast;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {"radius not a number", "good", {"best", "--radius", "two"}, 2, "--radius"},
      {"negative radius", "good", {"best", "--radius", "-1"}, 2, "--radius must be 0 or more"},
      {"error of one", "good", with({"--error", "1"}), 2,
       "--error must be auto or a number from 1e-9 to below 1, not '1'"},
      {"no errors", "good", with({"--error", "0"}), 2,
       "--error must be auto or a number from 1e-9"},
      {"errors rarer than the floor", "good", with({"--error", "1e-300"}), 2,
       "--error must be auto or a number from 1e-9 to below 1, not '1e-300'"},
      {"error a word", "good", with({"--error", "some"}), 2, "not 'some'"},
      {"unsampled of one", "good", with({"--unsampled", "1"}), 2,
       "--unsampled must be auto or a number from 0 to below 1 (a share: 20% is 0.2), not '1'"},
      {"unsampled as a percentage", "good", with({"--unsampled", "20"}), 2,
       "--unsampled must be auto or a number from 0 to below 1 (a share: 20% is 0.2), not '20'"},
      {"unsampled with a percent sign", "good", with({"--unsampled-fathers", "20%"}), 2,
       "--unsampled-fathers must be auto or a number from 0 to below 1 (a share: 20% is 0.2), not "
       "'20%'"},
      {"unsampled mothers negative", "good", with({"--unsampled-mothers", "-0.1"}), 2,
       "--unsampled-mothers must be auto or a number from 0 to below 1 (a share: 20% is 0.2), not "
       "'-0.1'"},
      {"unsampled fathers a word", "good", with({"--unsampled-fathers", "half"}), 2,
       "--unsampled-fathers must be auto"},
      {"step zero", "good", with({"--step", "0"}), 2, "--step must be 1 or more"},
      {"nulls neither auto nor off", "good", with({"--nulls", "on"}), 2,
       "best: --nulls must be auto or off, not 'on'"},
      {"negative calibration",
       "good",
       {"best", "--radius", "2", "--calibrate", "-3"},
       2,
       "--calibrate must be 0 or more"},
      {"calibration past memory",
       "good",
       {"best", "--radius", "2", "--calibrate", "2000000000"},
       2,
       "--calibrate must be at most 1000000"},
      {"negative seed", "good", with({"--seed", "-1"}), 2, "--seed"},
      {"unknown option", "good", with({"--colour", "red"}), 2, "--colour"},
      {"out over a table", "good", with({"--out", "./sons.PRO"}), 2,
       "best: --out ./sons.PRO is one of the input files"},
      {"out over ids.tsv", "good", with({"--ids", "ids.tsv", "--out", "ids.tsv"}), 2,
       "--out ids.tsv is one of the input files"},
      {"out into a missing directory", "good", with({"--out", "missing/best.tsv"}), 1,
       "best: missing/best.tsv: cannot be written"},
      {"out a directory", "good", with({"--out", "."}), 1, "best: .: cannot be written"},
      {"no parents table", "none", fast, 1, "best: can not find parents.PAR input file"},
      {"empty sons table", "empty", fast, 1, "best: EMPTY SONS FILE"},
      {"text in a table", "text", fast, 1,
       "best: There was a problem reading the input file. Check it is a plain text file and there "
       "are "
       "number instead of text inside. parentage-tools check names the file, line and column."},
      {"ids.tsv absent", "good", with({"--ids", "missing.tsv"}), 1, "missing.tsv"},
      {"ids.tsv without a name", "good", with({"--ids", "ids.tsv"}), 1,
       "ids.tsv: has no name for offspring 1"},
      {"ids.tsv of other tables", "good", with({"--ids", "foreign.tsv"}), 1,
       "best: foreign.tsv: was written with other tables: parents.PAR has fingerprint " +
           fingerprintOf(SMALL_PARENTS) + ", it records " + fingerprintOf(SMALL_SONS) +
           "; use the ids.tsv that convert wrote with parents.PAR and sons.PRO, or convert the "
           "sheets again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolRun run = runTools(dir.path() / c.dir, c.args);
    EXPECT_EQ(run.status, c.status);
    // The message leads; the parser's own may add a pointer to --help.
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(first.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir.path() / c.dir / "best.tsv"));
  }
}

// -0 reads as the share 0, echoed as such, not as -0.0000.
TEST(BestCommand, AShareOfMinusZeroIsZero) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  const ToolRun run =
      runTools(dir.path(), {"best", "--calibrate", "0", "--error", "0.01", "--unsampled", "-0"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("unsampled mothers 0.0000 (given), fathers 0.0000 (given)"),
            std::string::npos)
      << run.err;
}

// Raw sizes from sequencing reads give a locus thousands of distinct alleles: past the model's
// bound best (and loci, whose panel tables grow the same way) refuses it at once, naming it,
// instead of running for hours or out of memory.
TEST(BestCommand, ALocusPastTheModelsBoundIsRefusedNamingIt) {
  ScopedTempDir dir;
  std::string parents;
  const int each = static_cast<int>(MAX_MODEL_ALLELES) / 2 + 1;
  for (int i = 0; i < each; ++i) {
    const int id = i < 1999 ? i + 1 : 2000 + i;
    parents += "100 102 " + std::to_string(1000 + 2 * i) + " " + std::to_string(1001 + 2 * i) +
               " " + std::to_string(id) + "\n";
  }
  writeFile("sons.PRO", "100 102 1000 1003\n102 102 1004 1005\n");
  // Named where the tables' comment line names the loci.
  for (const std::string named : {"", "(Ssa197) "}) {
    SCOPED_TRACE(named.empty() ? "numbered" : "named");
    writeFile("parents.PAR", (named.empty() ? "" : "# parents; loci: Ssa85 Ssa197\n") + parents);
    const std::string problem =
        "parents.PAR, sons.PRO: locus 2 " + named + "holds " + std::to_string(2 * each) +
        " distinct alleles, more than the model takes (" + std::to_string(MAX_MODEL_ALLELES) +
        "); raw sizes from sequencing reads are the usual cause: bin them "
        "into alleles first\n";
    for (const std::string command : {"best", "loci"}) {
      SCOPED_TRACE(command);
      const ToolRun run = runTools(dir.path(), {command});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "parentage-tools " + command + ": " + problem);
      EXPECT_FALSE(fs::exists("best.tsv"));
    }
  }
}

TEST(BestCommand, RunsInProcessWithoutTouchingStandardOutput) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", "150 154 210\n");
  BestOptions options;
  options.radius = 2;
  options.calibrate = 0;
  // An odd sons row: the classification's own stop.
  const ToolRun run = runInProcess([&options] { return runBest(options, RunContext{}); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "parentage-tools best: WRONG NUMBER OF COLUMNS IN SONS FILE\n");
}

}  // namespace

namespace {

TEST(BestCommand, WithoutAFatherThereIsNoCalibrationButATable) {
  ScopedTempDir dir;
  writeFile("parents.PAR", "150 154 210 214 101\n150 150 212 216 102\n");
  writeFile("sons.PRO", "150 154 210 214\n");
  const ToolRun run = runTools(dir.path(), {"best", "--radius", "2"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("parentage-tools best: no calibration, so the thresholds stay "
                         "unchecked: the parents table has no father (identifier 2000 or "
                         "above)\n"),
            std::string::npos)
      << run.err;
  const std::string table = readFile("best.tsv");
  const std::vector<std::string_view> lines = splitLines(table);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(cells(lines[1])[1], "101");
  EXPECT_EQ(cells(lines[1])[2], "");
}

}  // namespace

namespace {

// A last column after the identifier decides the sex, as parentage reads it: the calibration
// takes that split, not one of its own from identifiers that here say the opposite.
TEST(BestCommand, CalibratesOnTheCohortsSplitWhenAColumnAfterTheIdentifierDecides) {
  ScopedTempDir dir;
  writeFile("parents.PAR",
            "150 154 210 214 2101 1\n150 150 212 216 2102 1\n158 160 -99 -99 2103 1\n"
            "154 156 210 212 11 2000\n146 150 214 218 12 2000\n160 164 220 224 13 2000\n");
  writeFile("sons.PRO", SMALL_SONS);
  ASSERT_EQ(runBinary(dir.path(), "2\n").status, 0);
  const ToolRun run = runTools(dir.path(), {"best", "--radius", "2", "--calibrate", "300"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("calibration on 300 simulated offspring"), std::string::npos) << run.err;
  // The text outlives the views splitLines returns into it.
  const std::string table = readFile("best.tsv");
  const std::vector<std::string_view> lines = splitLines(table);
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t row = 1; row < 3; ++row) {
    SCOPED_TRACE(row);
    const std::vector<std::string> best = cells(lines[row]);
    // A side may be left empty ("not sampled"), but a named parent is of the right sex.
    EXPECT_TRUE(best[1].empty() || best[1] == "2101" || best[1] == "2102" || best[1] == "2103")
        << best[1];
    EXPECT_TRUE(best[2].empty() || best[2] == "11" || best[2] == "12" || best[2] == "13")
        << best[2];
    EXPECT_FALSE(best[1].empty() && best[2].empty());
  }
}

}  // namespace

namespace {

// At the rarest error the option takes, trios that need errors (a wide radius, typing errors,
// parents left out) still get finite lods and deltas.
TEST(BestCommand, TheRarestErrorAllowedGivesFiniteScores) {
  ScopedTempDir dir;
  ASSERT_EQ(runTools(dir.path(), {"simulate", "--out", ".", "--seed", "3", "--offspring", "400",
                                  "--mothers", "30", "--fathers", "30", "--error", "0.05",
                                  "--unsampled-mothers", "0.3", "--unsampled-fathers", "0.3"})
                .status,
            0);
  const ToolRun run =
      runTools(dir.path(), {"best", "--radius", "8", "--calibrate", "0", "--error", "1e-9"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string table = readFile("best.tsv");
  const std::vector<std::string_view> lines = splitLines(table);
  ASSERT_EQ(lines.size(), 401u);
  const std::vector<std::string> header = cells(lines[0]);
  std::vector<std::size_t> scores;
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (header[c] == "lod" || header[c] == "delta") scores.push_back(c);
  }
  ASSERT_EQ(scores.size(), 2u);
  for (std::size_t row = 1; row < lines.size(); ++row) {
    const std::vector<std::string> best = cells(lines[row]);
    for (const std::size_t column : scores) {
      if (best[column].empty()) continue;
      const double value = std::stod(best[column]);
      EXPECT_TRUE(std::isfinite(value)) << lines[row];
    }
  }
}

}  // namespace

namespace {

// EM, the calibration and the search all split their work over the threads; none may change a
// byte of the table or of the messages.
TEST(BestCommand, WritesTheSameTableWhateverTheThreads) {
  ScopedTempDir dir;
  SimulationOptions o = cohortOptions(61, 60, 60, 400, 8);
  o.unsampledMothers = 0.2;
  const CohortText text = cohortText(o);
  writeFile("parents.PAR", text.parents);
  writeFile("sons.PRO", text.sons);
  std::string table;
  std::string messages;
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    RunContext context;
    context.threads = threads;
    BestOptions options;
    options.calibrate = 500;
    options.out = "best-" + std::to_string(threads) + ".tsv";
    const ToolRun run = runInProcess([&] { return runBest(options, context); });
    ASSERT_EQ(run.status, 0) << run.err;
    if (table.empty()) {
      table = readFile(options.out);
      messages = run.err;
      EXPECT_NE(messages.find("(estimated)"), std::string::npos) << messages;
      continue;
    }
    EXPECT_EQ(readFile(options.out), table);
    EXPECT_EQ(run.err, messages);
  }
}

// A setting given is still estimated: one the offspring reject is said with both values, and the
// calibration draws its cohort at the estimate; one they bear out is used without a word.
TEST(BestCommand, AGivenSettingTheOffspringRejectIsSaidWithTheEstimate) {
  ScopedTempDir dir;
  SimulationOptions o = cohortOptions(63, 80, 80, 600, 10);
  o.error = 0.01;
  o.unsampledMothers = 0.1;
  o.unsampledFathers = 0.1;
  const CohortText text = cohortText(o);
  writeFile("parents.PAR", text.parents);
  writeFile("sons.PRO", text.sons);
  const ToolRun wrong =
      runTools(dir.path(), {"best", "--unsampled", "0", "--calibrate", "200", "--out", "w.tsv"});
  ASSERT_EQ(wrong.status, 0) << wrong.err;
  EXPECT_NE(wrong.err.find("the offspring reject the settings given"), std::string::npos)
      << wrong.err;
  for (const std::string setting : {"--unsampled-mothers", "--unsampled-fathers"}) {
    const std::string said = setting + " 0.0000, estimated ";
    const std::size_t at = wrong.err.find(said);
    ASSERT_NE(at, std::string::npos) << wrong.err;
    EXPECT_NEAR(std::stod(wrong.err.substr(at + said.size(), 6)), 0.1, 0.04) << wrong.err;
  }
  EXPECT_NE(wrong.err.find("unsampled shares as estimated"), std::string::npos) << wrong.err;
  EXPECT_NE(readFile("w.log").find("warning\tthe offspring reject"), std::string::npos);

  const ToolRun right =
      runTools(dir.path(), {"best", "--unsampled", "0.1", "--calibrate", "0", "--out", "r.tsv"});
  ASSERT_EQ(right.status, 0) << right.err;
  EXPECT_EQ(right.err.find("reject"), std::string::npos) << right.err;
}

}  // namespace

namespace {

// best.log holds what decided every row, exactly: another run given it explains alike without
// estimating anything, and refuses it for other tables.
TEST(BestCommand, ItsAccountLetsAnotherRunExplainEveryOffspringAlike) {
  ScopedTempDir dir;
  SimulationOptions o = cohortOptions(62, 40, 40, 300, 8);
  o.unsampledMothers = 0.2;
  const CohortText text = cohortText(o);
  writeFile("parents.PAR", text.parents);
  writeFile("sons.PRO", text.sons);
  const ToolRun first = runTools(dir.path(), {"best", "--radius", "2", "--calibrate", "500"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string table = readFile("best.tsv");
  const BestAccount account = readAccount("best.log");
  EXPECT_EQ(accountModel(account).radius, 2);
  EXPECT_EQ(accountTable(account, AccountKey::SONS)->fingerprint, fingerprintOf(text.sons));
  EXPECT_EQ(accountTable(account, AccountKey::IDS), std::nullopt);
  EXPECT_EQ(account.need("calibrate").value, "500");
  // Every line said is in the account, in order.
  std::string said;
  for (const AccountEntry& e : account.entries) {
    if (e.key == "estimate" || e.key == "calibration" || e.key == "warning") {
      said += "parentage-tools best: " + e.value + "\n";
    }
  }
  EXPECT_EQ(said, first.err);

  const ToolRun again =
      runTools(dir.path(), {"best", "--parameters", "best.log", "--out", "again.tsv"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(readFile("again.tsv"), table);
  EXPECT_EQ(again.err.find("EM"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("(from best.log)"), std::string::npos) << again.err;
  const AccountModel reused = accountModel(readAccount("again.log"));
  EXPECT_EQ(reused.error, accountModel(account).error);
  EXPECT_EQ(reused.strict, accountModel(account).strict);
  EXPECT_EQ(reused.errorHow, "from best.log");

  // A table written into a device has no folder beside it, and no account.
  fs::create_symlink("/dev/null", "device.tsv");
  ASSERT_EQ(
      runTools(dir.path(), {"best", "--parameters", "best.log", "--out", "device.tsv"}).status, 0);
  EXPECT_FALSE(fs::exists("device.log"));

  // Asked, it calibrates again on the reused parameters.
  ASSERT_EQ(runTools(dir.path(), {"best", "--parameters", "best.log", "--calibrate", "200", "--out",
                                  "recalibrated.tsv"})
                .status,
            0);
  EXPECT_EQ(readAccount("recalibrated.log").need("calibrate").value, "200");

  const std::string sonsPrint = fingerprintOf(text.sons);
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::string sons;  // written before the run
    int status;
    std::string message;
  } cases[] = {
      {"a setting the account decides",
       {"best", "--parameters", "best.log", "--radius", "3"},
       text.sons,
       2,
       "--radius cannot be given with --parameters, whose account sets it"},
      {"no account there",
       {"best", "--parameters", "none.log"},
       text.sons,
       1,
       "none.log: cannot be read"},
      {"an account of other tables",
       {"best", "--parameters", "best.log"},
       text.sons + text.sons.substr(0, text.sons.find('\n') + 1),
       1,
       "--parameters best.log was made from other tables: its sons.PRO is " + sonsPrint +
           ", the sons.PRO here is " +
           fingerprintOf(text.sons + text.sons.substr(0, text.sons.find('\n') + 1)) +
           "; give the account of a run on these tables, or leave --parameters out"},
      {"a table named as an account",
       {"best", "--out", "table.log"},
       text.sons,
       2,
       "--out table.log ends in .log, where best writes the table's account; give a .tsv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile("sons.PRO", c.sons);
    const ToolRun run = runTools(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "parentage-tools best: " + c.message + "\n");
  }
  EXPECT_EQ(readFile("best.tsv"), table);
}

// Candidates by site: with ids.tsv's group column every row names parents of its offspring's
// site only, and fewer rows go wrong than without the groups; a --groups table that puts everyone
// in any group gives the run without groups.
TEST(BestCommand, GroupsKeepEachOffspringToItsGroupsCandidates) {
  ScopedTempDir dir;
  const ToolRun sim = runTools(
      dir.path(), {"simulate", "--out", ".", "--seed", "7", "--mothers", "60", "--fathers", "60",
                   "--offspring", "400", "--loci", "6", "--sites", "3", "--error", "0.02"});
  ASSERT_EQ(sim.status, 0) << sim.err;
  const std::vector<std::string> fast = {"best", "--calibrate", "0", "--ids", "ids.tsv"};
  auto with = [&fast](std::vector<std::string> more) {
    std::vector<std::string> args = fast;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const ToolRun grouped = runTools(dir.path(), with({"--out", "grouped.tsv"}));
  ASSERT_EQ(grouped.status, 0) << grouped.err;
  const ToolRun plain = runTools(dir.path(), {"best", "--calibrate", "0", "--out", "plain.tsv"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(readAccount("grouped.log").need(AccountKey::GROUPS).value,
            "ids.tsv\tsite1\tsite2\tsite3");
  EXPECT_EQ(readAccount("plain.log").find(AccountKey::GROUPS), nullptr);
  const std::vector<BestRow> rows = readBestRows("grouped.tsv").rows;
  const std::vector<BestRow> plainRows = readBestRows("plain.tsv").rows;
  ASSERT_EQ(rows.size(), 400U);
  std::size_t across = 0;
  for (const BestRow& row : rows) {
    for (const int parent : {row.mother, row.father}) {
      if (parent != 0) {
        EXPECT_EQ(parentSite(parent, 3), offspringSite(row.offspring, 3))
            << "offspring " << row.offspring;
      }
    }
  }
  for (const BestRow& row : plainRows) {
    for (const int parent : {row.mother, row.father}) {
      across += parent != 0 && parentSite(parent, 3) != offspringSite(row.offspring, 3);
    }
  }
  EXPECT_GT(across, 0U);  // without the groups some row crosses sites: the cohort shows the fault

  std::string anyone = "id\tgroup\n";
  std::istringstream ids(readFile("ids.tsv"));
  std::string line;
  while (std::getline(ids, line)) {
    if (line.starts_with('#') || line.starts_with("role\t")) continue;
    const std::size_t name = line.find('\t', line.find('\t') + 1) + 1;
    anyone += line.substr(name, line.find('\t', name) - name) + "\t*\n";
  }
  writeFile("anyone.tsv", anyone);
  const ToolRun star = runTools(dir.path(), with({"--groups", "anyone.tsv", "--out", "star.tsv"}));
  ASSERT_EQ(star.status, 0) << star.err;
  const std::vector<BestRow> starRows = readBestRows("star.tsv").rows;
  ASSERT_EQ(starRows.size(), plainRows.size());
  for (std::size_t i = 0; i < starRows.size(); ++i) {
    EXPECT_EQ(std::pair(starRows[i].mother, starRows[i].father),
              std::pair(plainRows[i].mother, plainRows[i].father));
    EXPECT_EQ(starRows[i].posterior, plainRows[i].posterior);
  }
}

TEST(BestCommand, GroupsThatNameNobodyOrMatchNoCandidateAreRefused) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  writeFile("ids.tsv", SMALL_IDS);
  writeFile("bad.tsv", "id\tgroup\nF-1\tnorth\nnobody\tnorth\n");
  writeFile("header.tsv", "name\tsite\n");
  writeFile("south.tsv",
            "id\tgroup\nF-1\tnorth\nF-2\tnorth\nF-3\tnorth\nM-1\tnorth\nM-2\tnorth\n"
            "M-3\tnorth\npup-a\tsouth\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--groups", "bad.tsv"},
       2,
       "parentage-tools best: --groups names individuals as ids.tsv does: give --ids ids.tsv "
       "with it"},
      {{"--ids", "ids.tsv", "--groups", "bad.tsv"},
       1,
       "parentage-tools best: bad.tsv:3: names nobody, whom ids.tsv does not name; correct the "
       "id"},
      {{"--ids", "ids.tsv", "--groups", "header.tsv"},
       1,
       "parentage-tools best: header.tsv:1: expected the header \"id<TAB>group\""},
      {{"--ids", "ids.tsv", "--groups", "south.tsv"},
       1,
       "parentage-tools best: south.tsv: offspring pup-a is in group 'south', which no candidate "
       "is "
       "in; correct the group, or give it * for any"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"best", "--calibrate", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = runTools(dir.path(), args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("best.tsv"));
  }
}

}  // namespace

namespace {

// An offspring typed at no locus gets no parent, and one typed as a mother again no level; each
// is said once, on standard error and in the account.
TEST(BestCommand, DoubtfulOffspringGetNoLevelAndBestSaysWhy) {
  ScopedTempDir dir;
  const CohortText text = cohortText(cohortOptions(7, 20, 20, 100, 10));
  std::string mother;  // the first mother's alleles, and her number
  for (const std::string_view line : splitLines(text.parents)) {
    if (line.starts_with('#')) continue;
    mother = std::string(line);
    break;
  }
  const std::string id = mother.substr(mother.rfind(' ') + 1);
  std::string untyped;
  for (int i = 0; i < 20; ++i) untyped += i == 0 ? "-99" : " -99";
  writeFile("parents.PAR", text.parents);
  writeFile("sons.PRO", text.sons + untyped + "\n" + mother.substr(0, mother.rfind(' ')) + "\n");
  const ToolRun run = runTools(dir.path(), {"best", "--calibrate", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string lines[] = {
      "offspring 101 gets no parent and no confidence level: typed at no locus",
      "offspring 102 gets no confidence level: its genotype is mother " + id +
          "'s at 10 of the 10 loci typed in both: one individual typed twice, a parent typed "
          "again among the offspring, or a mix-up"};
  const std::string account = readFile("best.log");
  for (const std::string& line : lines) {
    EXPECT_NE(run.err.find("parentage-tools best: " + line + "\n"), std::string::npos) << run.err;
    EXPECT_NE(account.find(line), std::string::npos) << account;
  }
  const BestRows table = readBestRows("best.tsv");
  ASSERT_EQ(table.rows.size(), 102u);
  const BestRow& none = table.rows[100];
  EXPECT_EQ(none.mother, 0);
  EXPECT_EQ(none.father, 0);
  EXPECT_EQ(none.confidence, "");
  EXPECT_EQ(table.rows[101].mother, std::stoi(id));
  EXPECT_EQ(table.rows[101].confidence, "");
  std::size_t strict = 0;
  for (const BestRow& row : table.rows) strict += row.confidence == "strict";
  EXPECT_GT(strict, 50u);  // the others keep their levels
}

}  // namespace
