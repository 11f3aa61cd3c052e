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

TEST(TruthScore, BestTableCountsExactWrongAndUnassigned) {
  const std::string text =
      "offspring\tmother\tfather\tlod\tdelta\ttrios\tloci\toffsets\tconfidence\n"
      "1\t1\t2000\t5.1\t2.0\t1\t10\t0\thigh\n"
      "2\t2\t2009\t1.2\t0.1\t3\t10\t1\tlow\n"
      "3\t3\t\t\t\t0\t10\t\t\n";
  const std::vector<BestPick> picks = parseBestTable(text, "best.tsv");
  ASSERT_EQ(picks.size(), 3u);
  // A single best parent is no trio.
  EXPECT_EQ(picks[2].mother, 0);
  EXPECT_EQ(picks[1].trios, 3);
  EXPECT_EQ(picks[2].trios, 0);
  // Offspring 4 has no row: unassigned.
  const BestCounts b = scoreBest(picks, TRUTH);
  EXPECT_EQ(b.exact, 1);
  EXPECT_EQ(b.wrong, 1);
  EXPECT_EQ(b.unassigned, 0);
  EXPECT_EQ(b.unsampledAssigned, 0);
  EXPECT_EQ(b.unsampledUnassigned, 2);
}

}  // namespace
