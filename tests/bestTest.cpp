// `best`: the command around the library's scoring, through the binary and in process.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/reports.h"
#include "formats/textFile.h"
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

  const ToolRun run =
      runTools(dir.path(), {"best", "--radius", "2", "--calibrate", "0", "--ids", "ids.tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  const std::string table = readFile("best.tsv");
  const std::vector<std::string_view> lines = splitLines(table);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "offspring\tmother\tfather\tlod\tdelta\ttrios\tloci\toffsets\tconfidence\t"
            "offspring_name\tmother_name\tfather_name");
  for (std::size_t i = 1; i <= 2; ++i) {
    SCOPED_TRACE("offspring " + std::to_string(i));
    const std::vector<std::string> row = cells(lines[i]);
    ASSERT_EQ(row.size(), 12u);
    EXPECT_EQ(row[0], std::to_string(i));
    std::size_t trios = 0;
    bool listed = false;
    for (const FamilyTrio& t : fam.trios) {
      if (t.offspring != static_cast<int>(i)) continue;
      ++trios;
      listed = listed || (std::to_string(t.mother) == row[1] && std::to_string(t.father) == row[2]);
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(row[5], std::to_string(trios));
    EXPECT_FALSE(row[3].empty());
    EXPECT_FALSE(row[4].empty());  // more than one trio: a runner-up
    EXPECT_EQ(row[8], "");         // not calibrated
  }
  // Offspring 1 carries mother 101's genotype, and father 2001 has the alleles it passed on.
  const std::vector<std::string> first = cells(lines[1]);
  EXPECT_EQ(first[1], "101");
  EXPECT_EQ(first[2], "2001");
  EXPECT_EQ(first[6], "2");
  EXPECT_EQ(first[7], "0,0");
  EXPECT_EQ(first[9] + " " + first[10] + " " + first[11], "pup-a F-1 M-1");
  // Offspring 2, 154 156 212 216: with 101 x 2001, 216 is one step from 101's 214. The other
  // trio, 103 x 2001, needs a step too (156 from 158) and has its second locus untyped.
  const std::vector<std::string> second = cells(lines[2]);
  EXPECT_EQ(second[1] + " " + second[2], "101 2001");
  EXPECT_EQ(second[6], "2");
  EXPECT_EQ(second[7], "0,2");
  EXPECT_EQ(lines[3], "3\t\t\t\t\t0\t0\t\t\tpup-c\t\t");

  // The same tables give the same bytes, calibration included.
  ASSERT_EQ(runTools(dir.path(), {"best", "--radius", "2", "--out", "a.tsv"}).status, 0);
  const ToolRun again = runTools(dir.path(), {"best", "--radius", "2", "--out", "b.tsv"});
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(readFile("a.tsv"), readFile("b.tsv"));
  EXPECT_NE(again.err.find("10000 simulated offspring"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("strict (95% exact)"), std::string::npos) << again.err;
  // Relaxed sits at the lowest simulated margin, a negative lod: the message says what that means.
  EXPECT_NE(again.err.find("is the lowest margin of the"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("relaxed takes every best trio\n"), std::string::npos) << again.err;
}

TEST(BestCommand, BadOptionsAndTablesGiveOneMessageAndTheirStatus) {
  ScopedTempDir dir;
  fs::create_directory("good");
  writeFile("good/parents.PAR", SMALL_PARENTS);
  writeFile("good/sons.PRO", SMALL_SONS);
  writeFile("good/ids.tsv", "role\tnumber\tname\nmother\t101\tF-1\n");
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
    const char* message;
  };
  const std::vector<std::string> fast = {"best", "--calibrate", "0", "--radius", "2"};
  auto with = [&fast](std::vector<std::string> more) {
    std::vector<std::string> args = fast;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {"radius missing", "good", {"best"}, 2, "--radius is required"},
      {"radius not a number", "good", {"best", "--radius", "two"}, 2, "--radius"},
      {"negative radius", "good", {"best", "--radius", "-1"}, 2, "--radius must be 0 or more"},
      {"error of one", "good", with({"--error", "1"}), 2,
       "--error must be at least 1e-9 and below 1"},
      {"no errors", "good", with({"--error", "0"}), 2, "--error must be at least 1e-9 and below 1"},
      {"errors so rare the lods underflow", "good", with({"--error", "1e-300"}), 2,
       "--error must be at least 1e-9 and below 1"},
      {"step zero", "good", with({"--step", "0"}), 2, "--step must be 1 or more"},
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

TEST(BestCommand, RunsInProcessWithoutTouchingStandardOutput) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", "150 154 210\n");
  BestOptions options;
  options.radius = 2;
  options.calibrate = 0;
  // An odd sons row: the classification's own stop.
  const ToolRun run = runInProcess([&options] { return runBest(options); });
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
  EXPECT_EQ(run.err,
            "parentage-tools best: no calibration, so no confidence: the parents table has no "
            "father (identifier 2000 or above)\n");
  const std::string table = readFile("best.tsv");
  const std::vector<std::string_view> lines = splitLines(table);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(cells(lines[1])[1], "101");
  EXPECT_EQ(cells(lines[1])[8], "");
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
  const std::string table = readFile("best.tsv");
  const std::vector<std::string_view> lines = splitLines(table);
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t row = 1; row < 3; ++row) {
    SCOPED_TRACE(row);
    const std::vector<std::string> best = cells(lines[row]);
    EXPECT_TRUE(best[1] == "2101" || best[1] == "2102" || best[1] == "2103") << best[1];
    EXPECT_TRUE(best[2] == "11" || best[2] == "12" || best[2] == "13") << best[2];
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
