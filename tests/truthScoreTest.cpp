#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decide/truthScore.h"
#include "formats/bestReader.h"
#include "formats/ids.h"
#include "formats/trio.h"

namespace {

// Offspring 1 and 2 have both parents sampled, 3 an unsampled father, 4 an unsampled mother.
const std::vector<Trio> TRUTH = {{1, 1, 2000}, {2, 2, 2001}, {3, 3, 0}, {4, 0, 2002}};

TEST(TruthScore, TriosCountAgainstTheTruth) {
  const std::vector<FamilyTrio> trios = {{1, 1, 2000}, {2, 1, 2001}, {2, 3, 2001}, {3, 3, 2005}};
  const TruthCounts t = scoreTrios(trios, TRUTH);
  EXPECT_EQ(t.sampled, 2);
  EXPECT_EQ(t.listed, 1);
  EXPECT_EQ(t.only, 1);
  EXPECT_EQ(t.noneTrue, 1);
  EXPECT_EQ(t.noTrio, 0);
  EXPECT_EQ(t.unsampled, 2);
  EXPECT_EQ(t.unsampledWithTrio, 1);
  EXPECT_EQ(t.unsampledNoTrio, 1);
  const TrioCounts c = countTrios(trios, 4);
  EXPECT_EQ(c.noTrio, 1);
  EXPECT_EQ(c.oneTrio, 2);
  EXPECT_EQ(c.severalTrios, 1);
  EXPECT_EQ(c.trios, 4);
}

TEST(TruthScore, BestRowsCountByShapeAndAgainstTheTruth) {
  // Beside TRUTH: 5 has neither parent sampled, 6 is mother 4 and father 2003's.
  std::vector<Trio> truth = TRUTH;
  truth.push_back({5, 0, 0});
  truth.push_back({6, 4, 2003});
  const std::string text =
      "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_"
      "posterior\tlod\tdelta\ttrios\t"
      "loci\toffsets\tconfidence\n"
      "1\t1\t2000\t0.9900\t0.9950\t0.9920\t5.1\t2.0\t\t10\t0\tstrict\n"
      "2\t2\t2009\t0.6000\t0.9000\t0.6100\t1.2\t0.1\t3\t10\t1\t\n"
      "3\t3\t\t0.9700\t0.9800\t\t4.0\t3.0\t\t10\t0\tstrict\n"
      "4\t\t2002\t0.8500\t\t0.8600\t4.0\t3.0\t\t10\t0\trelaxed\n"
      "5\t\t\t0.9600\t\t\t0.0\t3.0\t\t10\t\tstrict\n"
      "6\t4\t\t0.9000\t0.9500\t\t4.0\t3.0\t\t10\t0\trelaxed\n";
  const std::vector<BestRow> picks = parseBestRows(text, "best.tsv").rows;
  ASSERT_EQ(picks.size(), 6u);
  const BestCounts b = scoreBest(picks, truth);
  EXPECT_EQ(b.exact, 4);    // 1, 3, 4, 5
  EXPECT_EQ(b.wrong, 1);    // 2
  EXPECT_EQ(b.partial, 1);  // 6: its true father is sampled
  EXPECT_EQ(b.trioRows, 2);
  EXPECT_EQ(b.trioExact, 1);
  EXPECT_EQ(b.partialRows, 3);
  EXPECT_EQ(b.partialRight, 2);
  EXPECT_EQ(b.emptyRows, 1);
  EXPECT_EQ(b.emptyRight, 1);
  EXPECT_EQ(b.strictRows, 3);
  EXPECT_EQ(b.strictExact, 3);
  // An offspring without a row counts as an empty row.
  const BestCounts shorter = scoreBest({picks.begin(), picks.begin() + 2}, truth);
  EXPECT_EQ(shorter.emptyRows, 4);
  EXPECT_EQ(shorter.emptyRight, 1);
}

// Adults A and D are of unknown sex, each a mother row and a father row; B is a female, C a male.
// A row naming the true parents' individuals on the other sides is scored as the truth's rows.
TEST(TruthScore, RowsOfAnUnknownAdultAreScoredByTheIndividual) {
  const IdNames names(
      parseIds("role\tnumber\tname\tsex\nmother\t1\tA\tU\nmother\t2\tB\tF\n"
               "mother\t3\tD\tU\nfather\t2000\tA\tU\nfather\t2001\tC\tM\n"
               "father\t2002\tD\tU\n",
               "ids.tsv"));
  const std::vector<Trio> truth = {{1, 1, 2001}, {2, 1, 2002}, {3, 2, 2001}, {4, 3, 0}};
  const struct {
    int mother;
    int father;
    int scoredMother;
    int scoredFather;
  } cases[] = {{0, 2000, 1, 0},     // A named as a father is the true mother; C left out
               {3, 2000, 1, 2002},  // A and D in the other order
               {2, 2002, 2, 2002},  // D is no true parent of 3: as named
               {0, 2002, 3, 0}};    // D alone, the father unsampled
  std::vector<BestRow> picks;
  for (std::size_t i = 0; i < 4; ++i) {
    BestRow row;
    row.offspring = static_cast<int>(i) + 1;
    row.mother = cases[i].mother;
    row.father = cases[i].father;
    picks.push_back(row);
  }
  const std::vector<BestRow> scored = byIndividual(picks, truth, names);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::pair(scored[i].mother, scored[i].father),
              std::pair(cases[i].scoredMother, cases[i].scoredFather))
        << "offspring " << i + 1;
  }
  EXPECT_EQ(scoreBest(scored, truth).exact, 2);  // offspring 2 and 4
  EXPECT_EQ(scoreBest(picks, truth).exact, 0);
}

// With recorded parents, the rows that keep them and those that reject one, and how many of
// each are exact: a rejected row that is exact found the true parent behind a wrong record.
TEST(TruthScore, KnownRowsCountKeptAndRejectedAgainstTheTruth) {
  const std::string text =
      "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
      "trios\tloci\toffsets\tconfidence\tknown\n"
      "1\t1\t2000\t0.9900\t0.9950\t0.9920\t5.1\t2.0\t\t10\t0\tstrict\tkept\n"
      "2\t2\t2009\t0.6000\t0.9000\t0.6100\t1.2\t0.1\t\t10\t1\t\trejected\n"
      "3\t3\t\t0.9700\t0.9800\t\t4.0\t3.0\t\t10\t0\tstrict\trejected\n"
      "4\t\t2002\t0.8500\t\t0.8600\t4.0\t3.0\t\t10\t0\trelaxed\t\n";
  const BestCounts b = scoreBest(parseBestRows(text, "best.tsv").rows, TRUTH);
  EXPECT_EQ(b.keptRows, 1);
  EXPECT_EQ(b.keptExact, 1);
  EXPECT_EQ(b.rejectedRows, 2);
  EXPECT_EQ(b.rejectedExact, 1);  // 3; 2 names a wrong father
}

}  // namespace
