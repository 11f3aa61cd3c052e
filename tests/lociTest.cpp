// `loci`: the panel table through the binary, with and without best.tsv, and its refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/bestTable.h"
#include "formats/lociTable.h"
#include "formats/textFile.h"
#include "support.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

double number(const std::string& text) {
  char* end = nullptr;
  const double x = std::strtod(text.c_str(), &end);
  EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: \"" << text << "\"";
  return x;
}

// Three loci; offspring 1 is a homozygote 150 150 at the first locus, mother 1 one of 154 154.
const std::string BEST_PARENTS =
    "154 154 210 214 300 302 1\n150 152 212 216 300 304 2\n"
    "150 156 210 212 302 306 2000\n146 150 214 218 300 300 2001\n";
const std::string BEST_SONS = "150 150 210 212 300 304\n150 152 212 218 302 300\n";

// Rows of a table from before the runner-up and mismatches columns, which still reads.
std::string bestFile(const std::vector<std::string>& rows) {
  std::string text =
      "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
      "trios\tloci\toffsets\tconfidence\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

}  // namespace

TEST(LociCommand, TsvHasOneParsableRowPerLocusThenTheCombinedProducts) {
  ScopedTempDir dir;
  fs::copy_file(fs::path(PARENTAGE_EXAMPLES) / "parents.PAR", "parents.PAR");
  fs::copy_file(fs::path(PARENTAGE_EXAMPLES) / "sons.PRO", "sons.PRO");
  const ToolRun run = runTools(dir.path(), {"loci", "--tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "parentage-tools loci: statistics of the 40 candidate parents (--individuals "
            "parents)\n");
  const std::vector<std::vector<std::string>> rows = tsvRows(run.out);
  ASSERT_EQ(rows.size(), 12U);
  EXPECT_EQ(splitLines(run.out)[0], LOCI_HEADER);
  const std::size_t columns = rows[0].size();
  double kept[3] = {1, 1, 1};
  for (std::size_t r = 1; r <= 10; ++r) {
    SCOPED_TRACE("locus " + std::to_string(r));
    ASSERT_EQ(rows[r].size(), columns);
    EXPECT_EQ(rows[r][0], std::to_string(r));
    for (std::size_t c = 1; c < columns; ++c) {
      if (rows[0][c] != "null_flag") number(rows[r][c]);
    }
    for (std::size_t e = 0; e < 3; ++e) {
      const double left = number(rows[r][14 + e]);
      EXPECT_NEAR(number(rows[r][11 + e]), 1 - left, 1e-5);
      kept[e] *= left;
    }
    // Six significant digits: a share is never cut to four decimals.
    EXPECT_GE(rows[r][4].size(), 7U);
  }
  const std::vector<std::string>& combined = rows[11];
  ASSERT_EQ(combined.size(), columns);
  EXPECT_EQ(combined[0], COMBINED_ROW);
  EXPECT_EQ(combined[2], NOT_AVAILABLE);
  for (std::size_t e = 0; e < 3; ++e) {
    // Ten loci of six-digit factors.
    EXPECT_NEAR(number(combined[14 + e]), kept[e], 1e-4 * kept[e]);
    EXPECT_NEAR(number(combined[11 + e]), 1 - kept[e], 1e-6);
  }

  // The same seed gives the same p-values; the aligned form has the same rows.
  EXPECT_EQ(runTools(dir.path(), {"loci", "--tsv", "--seed", "1"}).out, run.out);
  const ToolRun aligned = runTools(dir.path(), {"loci"});
  ASSERT_EQ(aligned.status, 0);
  EXPECT_EQ(splitLines(aligned.out).size(), 12U);
  EXPECT_EQ(aligned.out.rfind("locus ", 0), 0U);
}

// The tests count the individuals asked for, and say whom; the typed column shows it.
TEST(LociCommand, CountsTheIndividualsAskedFor) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  const struct {
    const char* who;
    const char* said;
    const char* typed;  // at locus 2, where mother 103 is untyped
  } cases[] = {
      {"parents", "the 6 candidate parents", "5"},
      {"offspring", "the 3 offspring", "3"},
      {"all", "all 9 individuals, parents and offspring", "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    const ToolRun run = runTools(dir.path(), {"loci", "--tsv", "--individuals", c.who});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, std::string("parentage-tools loci: statistics of ") + c.said +
                           " (--individuals " + c.who + ")\n");
    EXPECT_EQ(tsvRows(run.out)[2][2], c.typed);
  }
  const ToolRun bad = runTools(dir.path(), {"loci", "--individuals", "sons"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err.rfind("parentage-tools loci: --individuals must be parents, offspring or all, "
                          "not 'sons'",
                          0),
            0u)
      << bad.err;
}

TEST(LociCommand, NamesLociFromTheCommentLineConvertWrites) {
  ScopedTempDir dir;
  writeFile("parents.PAR",
            "#mothers (1 up), then fathers (2000 up), from p.csv; names in ids.tsv; loci: Ssa85 "
            "Ssa197\n" +
                SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  ToolRun run = runTools(dir.path(), {"loci", "--tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<std::string>> rows = tsvRows(run.out);
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[1][0], "Ssa85");
  EXPECT_EQ(rows[2][0], "Ssa197");

  // A list that does not fit the table is named, and the loci are numbered.
  writeFile("parents.PAR",
            "# 7 microsatellite loci: mothers, then fathers; loci: A B C\n" + SMALL_PARENTS);
  run = runTools(dir.path(), {"loci", "--tsv"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "parentage-tools loci: parents.PAR: its comment line names 3 loci but the table has "
            "2; the loci are numbered instead (mend the list after \"loci:\")\n"
            "parentage-tools loci: statistics of the 6 candidate parents (--individuals "
            "parents)\n");
  rows = tsvRows(run.out);
  EXPECT_EQ(rows[1][0], "1");
  EXPECT_EQ(rows[2][0], "2");

  // ids.tsv's locus rows come first; a locus it does not name keeps its number.
  writeFile("ids.tsv", SMALL_IDS + "locus\t2\tSsa197\n");
  run = runTools(dir.path(), {"loci", "--tsv", "--ids", "ids.tsv"});
  ASSERT_EQ(run.status, 0);
  rows = tsvRows(run.out);
  EXPECT_EQ(rows[1][0], "1");
  EXPECT_EQ(rows[2][0], "Ssa197");
}

TEST(LociCommand, StrictRowsOfBestTsvCountTypingErrorsAndOppositeHomozygotes) {
  ScopedTempDir dir;
  writeFile("parents.PAR", BEST_PARENTS);
  // Offspring 3 and 4 are 1 and 2 again.
  writeFile("sons.PRO", BEST_SONS + BEST_SONS);
  // Only strict rows that name a parent count: the relaxed one would add an error at every locus,
  // the last names nobody and has no offsets.
  writeFile("best.tsv",
            bestFile({"1\t1\t2000\t0.9900\t0.9900\t0.9900\t3.1\t2.0\t1\t3\t0,0,1\tstrict",
                      "2\t2\t2001\t0.9900\t0.9900\t0.9900\t4.2\t3.0\t1\t3\t0,-,2\tstrict",
                      "3\t2\t2001\t0.9900\t0.9900\t0.9900\t1.0\t0.5\t2\t3\t1,1,1\trelaxed",
                      "4\t\t\t0.9900\t\t\t0.0\t3.0\t0\t0\t\tstrict"}));
  const ToolRun run = runTools(dir.path(), {"loci", "--tsv", "--best", "best.tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::vector<std::string>> rows = tsvRows(run.out);
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_EQ(splitLines(run.out)[0], std::string(LOCI_HEADER) + std::string(LOCI_BEST_HEADER));
  const std::size_t share = rows[0].size() - 3;
  struct Expected {
    const char* share;
    const char* opposite;
    const char* flag;
  };
  // Locus 1: mother 1 (154 154) of offspring 1 (150 150), one opposite homozygote in two rows,
  // far above the median of 0. Locus 2: offspring 2 not compared. Locus 3: both rows need an
  // error, far above the median of 0. Combined: 2 of 5 compared.
  const Expected expected[] = {{"0", "1", "!"}, {"0", "0", ""}, {"1", "0", "!"}, {"0.4", "1", ""}};
  for (std::size_t r = 1; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r][0]);
    EXPECT_EQ(rows[r][share], expected[r - 1].share);
    EXPECT_EQ(rows[r][share + 1], expected[r - 1].opposite);
    EXPECT_EQ(rows[r][share + 2], expected[r - 1].flag);
  }
}

TEST(LociCommand, RefusesBadTablesAndOptionsWithOneMessage) {
  struct Case {
    const char* label;
    std::string parents;
    std::string sons;
    std::string best;  // written as best.tsv when not empty
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"no offspring table",
       SMALL_PARENTS,
       "",
       "",
       {"loci"},
       1,
       "parentage-tools loci: can not find sons.PRO input file\n"},
      {"a best.tsv of another program",
       SMALL_PARENTS,
       SMALL_SONS,
       "offspring\tmother\n1\t101\n",
       {"loci", "--best", "best.tsv"},
       1,
       "parentage-tools loci: best.tsv:1: no column father, posterior, mother_posterior, "
       "father_posterior, lod, delta, trios, loci, offsets, confidence; give the best.tsv that "
       "parentage-tools best wrote\n"},
      {"a best.tsv of other tables",
       BEST_PARENTS,
       BEST_SONS,
       bestFile({"1\t1\t2000\t0.9900\t0.9900\t0.9900\t3.1\t2.0\t1\t3\t0,0,0\tstrict",
                 "2\t\t\t0.9900\t\t\t0.0\t3.0\t0\t0\t\t",
                 "3\t1\t2000\t0.9900\t0.9900\t0.9900\t3.1\t2.0\t1\t3\t0,0,0\tstrict"}),
       {"loci", "--best", "best.tsv"},
       1,
       "parentage-tools loci: best.tsv:4: offspring 3 is not in sons.PRO; give the best.tsv "
       "written for these tables\n"},
      {"a missing best.tsv",
       SMALL_PARENTS,
       SMALL_SONS,
       "",
       {"loci", "--best", "best.tsv"},
       1,
       "parentage-tools loci: best.tsv: cannot be read\n"},
      {"a seed that is no number", SMALL_PARENTS, SMALL_SONS, "", {"loci", "--seed", "x"}, 2, ""},
      {"an unknown option", SMALL_PARENTS, SMALL_SONS, "", {"loci", "--radius", "2"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    writeFile("parents.PAR", c.parents);
    if (!c.sons.empty()) writeFile("sons.PRO", c.sons);
    if (!c.best.empty()) writeFile("best.tsv", c.best);
    const ToolRun run = runTools(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    // A usage error's text is CLI11's.
    if (c.status == 1) {
      EXPECT_EQ(run.err, c.message);
    } else {
      EXPECT_NE(run.err, "");
    }
  }
}

// The cohort of the null-allele bench: 2,000 offspring of 200 + 200 parents at 10 loci, 1% one-step
// errors and 1% missing everywhere, a null of 0.15 at the first two loci.
TEST(LociCommand, FlagsTheLociWithANullAlleleAndNoOther) {
  ScopedTempDir dir;
  const ToolRun made =
      runTools(dir.path(), {"simulate", "--out",       ".",    "--seed",    "203",  "--offspring",
                            "2000",     "--mothers",   "200",  "--fathers", "200",  "--loci",
                            "10",       "--alleles",   "8-15", "--error",   "0.01", "--missing",
                            "0.01",     "--null-loci", "2",    "--null",    "0.15"});
  ASSERT_EQ(made.status, 0) << made.err;
  const ToolRun run = runTools(dir.path(), {"loci", "--tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::vector<std::string>> rows = tsvRows(run.out);
  ASSERT_EQ(rows.size(), 12U);
  for (std::size_t r = 1; r <= 10; ++r) {
    SCOPED_TRACE("locus " + rows[r][0]);
    const double null = number(rows[r][9]);
    if (r <= 2) {
      EXPECT_NEAR(null, 0.15, 0.04);
      EXPECT_EQ(rows[r][10], "*");
      // A null allele's deficit of heterozygotes is no chance.
      EXPECT_LT(number(rows[r][7]), 0.001);
    } else {
      EXPECT_LT(null, 0.05);
      EXPECT_EQ(rows[r][10], "");
    }
  }
}
