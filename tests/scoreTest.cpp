#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decide/score.h"
#include "formats/bestReader.h"
#include "formats/inputError.h"
#include "formats/truth.h"

namespace {

// Offspring 1 and 2 have both parents sampled, 3 an unsampled father, 4 an unsampled mother.
const std::vector<Trio> TRUTH = {{1, 1, 2000}, {2, 2, 2001}, {3, 3, 0}, {4, 0, 2002}};

TEST(Score, TriosCountAgainstTheTruth) {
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

TEST(Score, BestTableCountsExactWrongAndUnassigned) {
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

TEST(Score, MalformedTablesNameFileAndLine) {
  struct Case {
    const char* label;
    bool truth;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"truth header", true, "offspring mother father\n", "t:1: "},
      {"truth row short", true, "offspring\tmother\tfather\n1\t2\n", "t:2: "},
      {"truth out of order", true, "offspring\tmother\tfather\n2\t1\t2000\n", "t:2: expected"},
      {"best parent not a number", false,
       "offspring\tmother\tfather\tlod\tdelta\ttrios\tloci\toffsets\tconfidence\n"
       "1\tx3\t\t\t\t\t\t\t\n",
       "t:2: a parent"},
      {"best too few fields", false,
       "offspring\tmother\tfather\tlod\tdelta\ttrios\tloci\toffsets\tconfidence\n1\t3\t2000\n",
       "t:2: expected 9"},
      {"best trios not a count", false,
       "offspring\tmother\tfather\tlod\tdelta\ttrios\tloci\toffsets\tconfidence\n"
       "1\t3\t2000\t1.0\t\t-1\t4\t0,0,0,0\t\n",
       "t:2: the trios count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      if (c.truth) {
        parseTruth(c.text, "t");
      } else {
        parseBestTable(c.text, "t");
      }
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
