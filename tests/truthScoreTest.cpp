#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decide/truthScore.h"
#include "formats/bestReader.h"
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

}  // namespace
