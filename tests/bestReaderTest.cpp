// best.tsv read back: the reader against the writer in process, and the one verdict that score,
// loci --best and report give on the same file.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "formats/bestReader.h"
#include "formats/bestTable.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "support.h"

namespace {

using support::readFile;
using support::runTools;
using support::ScopedTempDir;
using support::writeFile;

// A trio with a trio for runner-up, a partial row whose runner-up names nobody, with trios, and a
// row that names nobody and has no runner-up.
std::vector<BestRow> threeRows() {
  std::vector<BestRow> rows(3);
  rows[0].offspring = 1;
  rows[0].mother = 1;
  rows[0].father = 2000;
  rows[0].posterior = 0.991;
  rows[0].motherPosterior = 0.995;
  rows[0].fatherPosterior = 0.9925;
  rows[0].lod = 21.5;
  rows[0].delta = 13.8155;
  rows[0].runnerUpMother = 1;
  rows[0].runnerUpFather = 2001;
  rows[0].runnerUpPosterior = 0.005;
  rows[0].loci = 3;
  rows[0].mismatches = 1;
  // The -1 marks a locus that was not compared; the writer turns it into "-" and the reader must
  // turn it back.
  rows[0].offsets = {0, -1, 2};
  // The lods against a relative, here and in the second row, are binary fractions that fit in four
  // decimals, so the test can compare them exactly after the round trip.
  rows[0].motherVsRelative = 3.25;
  rows[0].fatherVsRelative = 0.5;
  rows[1].offspring = 2;
  // The mother keeps her default, which stands for no parent named: her number and her posterior
  // are both written as empty fields.
  rows[1].father = 2001;
  rows[1].posterior = 0.85;
  rows[1].fatherPosterior = 0.9;
  rows[1].fatherVsRelative = -0.125;
  rows[1].lod = -1.25;
  // A runner-up can have a posterior without naming anybody; the opposite, a name without a
  // posterior, is refused by the reader.
  rows[1].runnerUpPosterior = 0.15;
  rows[1].trios = 4;
  rows[1].loci = 2;
  rows[1].mismatches = 0;
  rows[1].offsets = {0, 0, -1};
  rows[2].offspring = 3;
  rows[2].posterior = 0.5;
  // A count of 0 is not the same as no count: this row is written with "0" under trios, while the
  // first row, which leaves trios unset, gets an empty field.
  rows[2].trios = 0;
  rows[2].mismatches = 0;
  rows[2].outsideRadius = true;
  return rows;
}

// Writes the three rows, pins the exact text, then parses it and compares field by field, once
// without and once with the name columns. Pinning the text as well catches a change that writer
// and reader make together, which a round trip alone would miss.
TEST(BestReader, ReadsBackEveryFieldTheWriterWrote) {
  const IdNames names({{Role::offspring, 1, "O-1"},
                       {Role::offspring, 2, "O-2"},
                       {Role::offspring, 3, "O 3"},
                       {Role::mother, 1, "F-1"},
                       {Role::father, 2000, "M-2000"},
                       {Role::father, 2001, "M-2001"}});
  const std::vector<BestRow> written = threeRows();
  // The bytes best writes: four decimals, empty sides, "-" for a locus not compared.
  const std::string plain = bestTable(written, Thresholds{}, nullptr, "");
  EXPECT_EQ(
      plain,
      "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
      "runner_up_mother\trunner_up_father\trunner_up_posterior\t"
      "trios\tloci\tmismatches\toffsets\tconfidence\toutside_radius\tmother_vs_relative\t"
      "father_vs_relative\n"
      "1\t1\t2000\t0.9910\t0.9950\t0.9925\t21.5000\t13.8155\t1\t2001\t0.005\t"
      "\t3\t1\t0,-,2\tstrict\t\t3.2500\t0.5000\n"
      "2\t\t2001\t0.8500\t\t0.9000\t-1.2500\t\t\t\t0.15\t4\t2\t0\t0,0,-\trelaxed\t\t\t-0.1250\n"
      "3\t\t\t0.5000\t\t\t0.0000\t\t\t\t\t0\t0\t0\t\t\tyes\t\t\n");
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "with names" : "without names");
    const std::string text = named ? bestTable(written, Thresholds{}, &names, "ids.tsv") : plain;
    const BestRows table = parseBestRows(text, "best.tsv");
    EXPECT_EQ(table.has("mother_name"), named);
    ASSERT_EQ(table.rows.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      SCOPED_TRACE(i);
      const BestRow& w = written[i];
      const BestRow& r = table.rows[i];
      EXPECT_EQ(r.line, i + 2);
      EXPECT_EQ(r.offspring, w.offspring);
      EXPECT_EQ(r.mother, w.mother);
      EXPECT_EQ(r.father, w.father);
      EXPECT_NEAR(r.posterior, w.posterior, 1e-12);
      EXPECT_NEAR(r.motherPosterior, w.motherPosterior, 1e-12);
      EXPECT_NEAR(r.fatherPosterior, w.fatherPosterior, 1e-12);
      EXPECT_NEAR(r.lod, w.lod, 1e-12);
      // Presence is compared apart from the value, so that an absent delta cannot pass for 0.
      EXPECT_EQ(r.delta.has_value(), w.delta.has_value());
      if (r.delta && w.delta) {
        EXPECT_NEAR(*r.delta, *w.delta, 1e-12);
      }
      EXPECT_EQ(std::tie(r.runnerUpMother, r.runnerUpFather),
                std::tie(w.runnerUpMother, w.runnerUpFather));
      EXPECT_EQ(r.outsideRadius, w.outsideRadius);
      EXPECT_EQ(r.runnerUpPosterior.has_value(), w.runnerUpPosterior.has_value());
      if (r.runnerUpPosterior && w.runnerUpPosterior) {
        EXPECT_NEAR(*r.runnerUpPosterior, *w.runnerUpPosterior, 1e-12);
      }
      EXPECT_EQ(r.motherVsRelative, w.motherVsRelative);
      EXPECT_EQ(r.fatherVsRelative, w.fatherVsRelative);
      EXPECT_EQ(r.trios, w.trios);
      EXPECT_EQ(r.loci, w.loci);
      EXPECT_EQ(r.mismatches, w.mismatches);
      EXPECT_EQ(r.offsets, w.offsets);
      // The written row holds no verdict of its own: the writer derives the confidence from the
      // thresholds, so the test derives it the same way.
      EXPECT_EQ(r.confidence, confidenceOf(w, Thresholds{}));
    }
    // Names are filled only where the table has name columns and the row names that parent; the
    // second row has no mother, so her name stays empty in both passes.
    EXPECT_EQ(table.rows[0].words().motherName, named ? "F-1" : "");
    EXPECT_EQ(table.rows[1].words().motherName, "");
    EXPECT_EQ(table.rows[2].words().offspringName, named ? "O 3" : "");
  }
  // A name the table lacks is the ids file's fault.
  try {
    // Offspring 1 has a name here, so the first gap met is the mother of the first row, and the
    // message names her.
    const IdNames fewer({{Role::offspring, 1, "O-1"}});
    bestTable(written, Thresholds{}, &fewer, "ids.tsv");
    ADD_FAILURE() << "accepted";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "ids.tsv: has no name for mother 1");
  }
}

// A row's words are held apart from it: a copy must own its own, so that rows copied out of a
// table (report's lists, score's picks) never change one another.
TEST(BestRow, CopiesOwnTheirWords) {
  BestRow named;
  named.offspring = 3;
  named.editWords().offspringName = "O 3";
  named.editWords().motherFamily = "M1";
  // Copy construction and copy assignment are separate operations, and each must duplicate the
  // words, so both are tried.
  BestRow copy = named;
  BestRow assigned;
  assigned = named;
  // Each copy has one field changed while its other is checked below: that shows both that the
  // words came along and that the source stayed as it was.
  copy.editWords().offspringName = "changed";
  assigned.editWords().motherFamily = "M2";
  EXPECT_EQ(named.words().offspringName, "O 3");
  EXPECT_EQ(named.words().motherFamily, "M1");
  EXPECT_EQ(copy.words().motherFamily, "M1");
  EXPECT_EQ(assigned.words().offspringName, "O 3");
  // Assigning a row without words must clear the old ones, not leave them behind.
  assigned = BestRow();
  EXPECT_EQ(assigned.words().offspringName, "");
  // Reading the words of a row that was never given any yields empty strings.
  EXPECT_EQ(BestRow().words().motherName, "");
}

TEST(BestReader, FindsColumnsByNameWhereverTheyAreAndIgnoresOthers) {
  // Columns moved, one unknown in the middle and one at the end, a CR LF line end, a blank line
  // in the middle and one at the end.
  const std::string text =
      "confidence\toffsets\tloci\ttrios\tdelta\tlod\tnote\tfather_posterior\t"
      "mother_posterior\tposterior\tfather\tmother\toffspring\textra\n"
      "strict\t0,-,2\t3\t\t13.8155\t21.5000\t7\t0.9925\t0.9950\t0.9910\t2000\t1\t1\t\n"
      "\n"
      "relaxed\t0,0,-\t2\t4\t\t-1.2500\t\t0.9000\t\t0.8500\t2001\t\t2\tx\n"
      "\t\t0\t0\t\t0.0000\t\t\t\t0.5000\t\t\t3\t\n"
      "\n";
  const BestRows moved = parseBestRows(text, "best.tsv");
  // The reference is the writer's own table for the same three rows, parsed by the same reader. It
  // has columns that the moved table lacks, such as the runner-up's, so the comparison below
  // leaves those out.
  const BestRows plain = parseBestRows(bestTable(threeRows(), Thresholds{}, nullptr, ""), "p");
  // Stops the test before the fixed indices below could run past a shorter table.
  ASSERT_EQ(moved.rows.size(), 3u);
  EXPECT_TRUE(moved.has("note"));
  // Blank lines make no row but still count as lines: header 1, first row 2, blank 3, second row
  // 4.
  EXPECT_EQ(moved.rows[1].line, 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const BestRow& m = moved.rows[i];
    const BestRow& p = plain.rows[i];
    // Exact equality holds even for the doubles, because both sides were parsed from the same
    // decimals.
    EXPECT_EQ(std::tie(m.offspring, m.mother, m.father, m.trios, m.loci, m.offsets, m.confidence),
              std::tie(p.offspring, p.mother, p.father, p.trios, p.loci, p.offsets, p.confidence));
    EXPECT_EQ(std::tie(m.posterior, m.motherPosterior, m.fatherPosterior, m.lod, m.delta),
              std::tie(p.posterior, p.motherPosterior, p.fatherPosterior, p.lod, p.delta));
  }
}

// Each column's rule, and the line a fault is named at.
TEST(BestReader, RefusesWhatBestCannotHaveWrittenNamingTheLine) {
  // A table from before the runner-up and mismatches columns, which still reads.
  const std::string header =
      "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
      "trios\tloci\toffsets\tconfidence\n";
  // The current header, without name columns. Faults in the runner-up, mismatches, outside_radius
  // and relative columns need it, as the 12 older columns have no place for them.
  const std::string now = bestHeader(false) + "\n";
  const std::string good = "1\t1\t2000\t0.9910\t0.9950\t0.9925\t21.5000\t\t\t3\t0,-,2\tstrict\n";
  const struct {
    const char* label;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "t:1: no header; run parentage-tools best first"},
      {"columns missing", "offspring\tmother\tfather\tposterior\tlod\tdelta\ttrios\tloci\n",
       "t:1: no column mother_posterior, father_posterior, offsets, confidence; give the best.tsv "
       "that parentage-tools best wrote"},
      {"a column twice", "offspring\t" + header,
       "t:1: the column offspring is there twice; give the best.tsv that parentage-tools best "
       "wrote"},
      {"short row", header + "1\t1\t2000\n", "t:2: 3 fields, but the header has 12"},
      {"offspring 0", header + "0\t\t\t0.5\t\t\t0\t\t\t0\t\t\n",
       "t:2: the offspring column holds \"0\", not a whole number from 1"},
      {"parent no number", header + "1\tF-1\t2000\t0.5\t0.5\t0.5\t0\t\t\t0\t\t\n",
       "t:2: the mother column holds \"F-1\", not a whole number from 1"},
      {"posterior above 1", header + "1\t1\t2000\t1.5\t0.5\t0.5\t0\t\t\t0\t\t\n",
       "t:2: the posterior column holds \"1.5\", not a number from 0 to 1"},
      {"named parent without its posterior", header + "1\t1\t2000\t0.5\t\t0.5\t0\t\t\t0\t\t\n",
       "t:2: the mother_posterior column holds \"\", but the row names that parent"},
      {"a posterior without its parent", header + "1\t\t2000\t0.5\t0.5\t0.5\t0\t\t\t0\t\t\n",
       "t:2: the mother_posterior column holds \"0.5\", but the row names no parent on that side"},
      {"lod missing", header + "1\t\t\t0.5\t\t\t\t\t\t0\t\t\n",
       "t:2: the lod column holds \"\", not a number"},
      {"delta not finite", header + "1\t\t\t0.5\t\t\t0\tinf\t\t0\t\t\n",
       "t:2: the delta column holds \"inf\", not a number"},
      {"trios negative", header + "1\t\t\t0.5\t\t\t0\t\t-1\t0\t\t\n",
       "t:2: the trios column holds \"-1\", not a whole number from 0"},
      {"offsets", header + "1\t1\t2000\t0.5\t0.5\t0.5\t0\t\t\t3\t0,,1\t\n",
       "t:2: the offsets column holds \"0,,1\", not numbers from 0 or -, comma-separated"},
      {"confidence", header + "1\t\t\t0.5\t\t\t0\t\t\t0\t\thigh\n",
       "t:2: the confidence column holds \"high\", not strict, relaxed or empty"},
      {"runner-up named without its posterior",
       now + "1\t1\t2000\t0.5\t0.5\t0.5\t0\t\t1\t\t\t\t3\t0\t0,0,0\t\t\t\t\n",
       "t:2: the runner_up_posterior column holds \"\", but the row names a runner-up"},
      {"runner-up posterior above 1",
       now + "1\t1\t2000\t0.5\t0.5\t0.5\t0\t\t\t\t2\t\t3\t0\t0,0,0\t\t\t\t\n",
       "t:2: the runner_up_posterior column holds \"2\", not a number from 0 to 1"},
      {"more mismatches than loci",
       now + "1\t1\t2000\t0.5\t0.5\t0.5\t0\t\t\t\t\t\t3\t4\t1,1,1\t\t\t\t\n",
       "t:2: the mismatches column holds \"4\", more than its loci"},
      {"outside_radius neither yes nor empty",
       now + "1\t1\t2000\t0.5\t0.5\t0.5\t0\t\t\t\t\t\t3\t0\t0,0,0\t\tno\t\t\n",
       "t:2: the outside_radius column holds \"no\", neither yes nor empty"},
      {"a lod against a relative without its parent",
       now + "1\t\t2000\t0.5\t\t0.5\t0\t\t\t\t\t\t0\t0\t\t\t\t0.7\t0.2\n",
       "t:2: the mother_vs_relative column holds \"0.7\", but the row names no parent on that "
       "side"},
      {"a lod against a relative not a number",
       now + "1\t1\t2000\t0.5\t0.5\t0.5\t0\t\t\t\t\t\t3\t0\t0,0,0\t\t\t0.7\tnan\n",
       "t:2: the father_vs_relative column holds \"nan\", not a number"},
      {"out of order after a blank line", header + good + "\n" + good,
       "t:4: offspring 1, expected offspring 2: best writes every offspring once, in order"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      parseBestRows(c.text, "t");
      // Reached only if the parser threw nothing, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// A runner-up's posterior in three significant digits, small ones readable; the four decimals of
// older tables still read.
TEST(BestReader, TheRunnersUpPosteriorKeepsSmallValuesReadable) {
  std::vector<BestRow> rows = threeRows();
  // Finds the column by its header, so the test does not depend on its position. Row 0 is the
  // header, which makes row 1 the first offspring.
  const auto field = [](const std::string& table, std::size_t row) {
    const std::vector<std::vector<std::string>> cells = support::tsvRows(table);
    const auto at = std::find(cells[0].begin(), cells[0].end(), "runner_up_posterior");
    return cells[row][static_cast<std::size_t>(at - cells[0].begin())];
  };
  const struct {
    double value;
    const char* text;
  } cases[] = {{3.2149e-6, "3.21e-06"}, {0.07704, "0.077"}, {0.15, "0.15"}, {0, "0"}};
  for (const auto& c : cases) {
    rows[0].runnerUpPosterior = c.value;
    const std::string table = bestTable(rows, Thresholds{}, nullptr, "");
    EXPECT_EQ(field(table, 1), c.text);
    // Compared with the printed text, not with c.value, since the rounding is final: 3.2149e-6 is
    // written as 3.21e-06 and reads back as that.
    EXPECT_DOUBLE_EQ(*parseBestRows(table, "t").rows[0].runnerUpPosterior, std::stod(c.text));
  }
  std::string old = bestTable(threeRows(), Thresholds{}, nullptr, "");
  // The tabs on both sides make the match a whole field; the 7 characters replaced are the two
  // tabs and the five of 0.005.
  old.replace(old.find("\t0.005\t"), 7, "\t0.0050\t");
  EXPECT_DOUBLE_EQ(*parseBestRows(old, "t").rows[0].runnerUpPosterior, 0.005);
  // One bad ending, one well-formed number above 1, one below 0 and one that is not a number. The
  // exponent itself is no fault, as 3.21e-06 above reads.
  for (const char* bad : {"1e-06x", "2e0", "-1e-3", "nan"}) {
    std::string text = bestTable(threeRows(), Thresholds{}, nullptr, "");
    // Steps over the leading tab and replaces just the five characters of 0.005, so the number of
    // fields stays right and the value is the sole fault.
    text.replace(text.find("\t0.005\t") + 1, 5, bad);
    EXPECT_EQ(support::errorOf([&] { parseBestRows(text, "t"); }),
              std::string("t:2: the runner_up_posterior column holds \"") + bad +
                  "\", not a number from 0 to 1")
        << bad;
  }
}

// Read on several threads, a long table gives the same rows, and of two faults far apart the
// first in the file, whichever thread meets its own first.
TEST(BestReader, ReadsTheSameOnAnyThreadsAndNamesTheFirstFault) {
  std::string text = bestHeader(false) + "\n";
  for (int k = 1; k <= 2000; ++k) {
    // The mothers run from 1 to 7 and start again, so a row put in the wrong place would mostly
    // show in its mother as well as in its offspring number.
    text += std::to_string(k) + "\t" + std::to_string(k % 7 + 1) +
            "\t2000\t0.9910\t0.9950\t0.9925\t21.5000\t\t\t\t\t\t3\t1\t0,-,2\tstrict\t\t\t\n";
  }
  // The last argument is the number of threads; the single-threaded result is the reference for
  // the other.
  const BestRows one = parseBestRows(text, "t", 1, 1);
  const BestRows eight = parseBestRows(text, "t", 1, 8);
  ASSERT_EQ(one.rows.size(), 2000u);
  ASSERT_EQ(eight.rows.size(), one.rows.size());
  for (std::size_t r = 0; r < one.rows.size(); ++r) {
    EXPECT_EQ(eight.rows[r].offspring, one.rows[r].offspring);
    EXPECT_EQ(eight.rows[r].mother, one.rows[r].mother);
    EXPECT_EQ(eight.rows[r].line, one.rows[r].line);
    EXPECT_EQ(eight.rows[r].offsets, one.rows[r].offsets);
  }
  // Returns a copy of the table with one offspring's mother replaced by a word. The search text
  // begins with the line break and ends with a tab, so 40 matches neither 140 nor 400 nor a number
  // inside a row. The position found is then the start of the mother field, which is replaced up
  // to its next tab.
  const auto spoil = [&](std::string table, int offspring) {
    std::string row(1, '\n');
    row += std::to_string(offspring);
    row += '\t';
    const std::size_t at = table.find(row) + row.size();
    table.replace(at, table.find('\t', at) - at, "F-1");
    return table;
  };
  const std::string faulty = spoil(spoil(text, 1990), 40);
  for (const unsigned threads : {1U, 8U}) {
    try {
      parseBestRows(faulty, "t", 1, threads);
      ADD_FAILURE() << "accepted on " << threads;
    } catch (const InputError& e) {
      EXPECT_STREQ(e.what(), "t:41: the mother column holds \"F-1\", not a whole number from 1");
    }
  }
}

// Three loci, two offspring: 1 is mother 1 and father 2000's, 2 father 2001's.
constexpr char PARENTS[] =
    "154 154 210 214 300 302 1\n150 152 212 216 300 304 2\n"
    "150 156 210 212 302 306 2000\n146 150 214 218 300 300 2001\n";
constexpr char SONS[] = "150 150 210 212 300 304\n150 152 212 218 302 300\n";
// The 0 names no mother for offspring 2, just as its row in best.tsv leaves the mother empty.
constexpr char TRUTH[] = "offspring\tmother\tfather\n1\t1\t2000\n2\t0\t2001\n";
const std::string BEST_TSV =
    "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
    "trios\tloci\toffsets\tconfidence\n"
    "1\t1\t2000\t0.9910\t0.9950\t0.9925\t21.5000\t13.8155\t\t3\t0,-,2\tstrict\n"
    "2\t\t2001\t0.8500\t\t0.9000\t-1.2500\t\t\t2\t0,0,-\trelaxed\n";

TEST(BestReader, ScoreLociAndReportGiveOneVerdictOnTheSameFile) {
  struct Case {
    const char* label;
    std::string best;
    std::string fault;  // after "FILE:"; empty where the file reads
  };
  // The rows are kept without their line break, so that a case can append further columns before
  // closing the line.
  const std::string row1 =
      "1\t1\t2000\t0.9910\t0.9950\t0.9925\t21.5000\t13.8155\t\t3\t0,-,2\tstrict";
  const std::string row2 = "2\t\t2001\t0.8500\t\t0.9000\t-1.2500\t\t\t2\t0,0,-\trelaxed";
  // The header of the rows above, from before the runner-up and mismatches columns.
  const std::string header = BEST_TSV.substr(0, BEST_TSV.find('\n'));
  std::string crlf;
  // Puts a carriage return before each line feed, which gives the same table with CR LF line ends.
  for (const char ch : BEST_TSV) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  // The first case must be a table that reads, as its output becomes the reference for the later
  // forms. Blank lines count in the expected positions: header 1, row 2, blank 3, short row 4.
  const Case cases[] = {
      {"as best writes it", BEST_TSV, ""},
      {"a later column", header + "\tlater\n" + row1 + "\t7\n" + row2 + "\t\n", ""},
      {"the name columns",
       header + "\toffspring_name\tmother_name\tfather_name\n" + row1 + "\tO-1\tF-1\tM-2000\n" +
           row2 + "\tO-2\t\tM-2001\n",
       ""},
      {"a blank line at the end", BEST_TSV + "\n", ""},
      {"a blank line between rows", header + "\n" + row1 + "\n\n" + row2 + "\n", ""},
      {"CR LF line ends", crlf, ""},
      {"empty", "", "1: no header; run parentage-tools best first"},
      {"no confidence column",
       "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
       "trios\tloci\toffsets\n1\t1\t2000\t0.9910\t0.9950\t0.9925\t21.5000\t13.8155\t\t3\t0,-,2\n",
       "1: no column confidence; give the best.tsv that parentage-tools best wrote"},
      {"a short row after a blank line", header + "\n" + row1 + "\n\n2\t\t2001\n",
       "4: 3 fields, but the header has 12"},
      {"a row out of order", header + "\n" + row2 + "\n" + row1 + "\n",
       "2: offspring 2, expected offspring 1: best writes every offspring once, in order"},
      {"a bad value", header + "\n" + row1 + "\n" + "2\t\t2001\t0.85\t\t0.9\tlow\t\t\t2\t0,0,-\t\n",
       "3: the lod column holds \"low\", not a number"},
  };
  struct Command {
    std::vector<std::string> args;
    // The commands spell the path differently, since score puts its folder in front while the
    // others use the name as it is; the messages repeat that spelling.
    std::string file;  // as the command names it
  };
  const Command commands[] = {
      {{"score", "--truth", "truth.tsv"}, "./best.tsv"},
      {{"loci", "--tsv", "--best", "best.tsv"}, "best.tsv"},
      {{"report"}, "best.tsv"},
  };
  std::vector<std::string> firstOut(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Declared inside the loop, so that each case has a folder of its own and no report.html of an
    // earlier case can satisfy the check below.
    ScopedTempDir dir;
    writeFile("parents.PAR", PARENTS);
    writeFile("sons.PRO", SONS);
    writeFile("truth.tsv", TRUTH);
    writeFile("best.tsv", c.best);
    for (std::size_t k = 0; k < 3; ++k) {
      const Command& command = commands[k];
      SCOPED_TRACE(command.args[0]);
      const support::ToolRun run = runTools(dir.path(), command.args);
      if (c.fault.empty()) {
        // An ASSERT leaves the whole test, so one table refused by mistake also ends the cases
        // after it; the error text is shown to tell why.
        ASSERT_EQ(run.status, 0) << run.err;
        // score and loci say the same of every form of the one table.
        if (k == 2) {
          // The report is a page, not a table, so it is judged by one figure, its count of
          // assigned offspring, which has to be 1 for each form that reads.
          EXPECT_NE(readFile("report.html").find("id=\"n-assigned\">1<"), std::string::npos);
        } else if (firstOut[k].empty()) {
          firstOut[k] = run.out;
        } else {
          EXPECT_EQ(run.out, firstOut[k]);
        }
      } else {
        EXPECT_EQ(run.status, 1);
        // Standard error is compared whole, so the three commands must give the same fault in the
        // same words and print nothing beside it.
        EXPECT_EQ(run.err, "parentage-tools " + command.args[0] + ": " + command.file + ":" +
                               c.fault + "\n");
      }
    }
  }
}

}  // namespace
