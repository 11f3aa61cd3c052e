#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/genotype.h"
#include "model/individuo.h"
#include "simulate/cohortText.h"
#include "support.h"

using namespace support;

namespace {

class ClassifyTest : public MissingCodeTest {};

std::vector<Son> classify(const std::string& parentsText, const std::string& sonsText, int radius) {
  Data parents = table(parentsText);
  Data sons = table(sonsText);
  std::vector<Son> out;
  fillSpheres(parents, sons, out, radius);
  return out;
}

// Every field a candidate copy carries, so that one comparison shows which one differs.
std::string describe(const Progenitor& p) {
  std::ostringstream text;
  text << "id " << p.id << (p.included ? " in" : "") << (p.semiIncluded ? " semi" : "")
       << (p.totalMatch ? " total" : "") << (p.assigned ? " assigned" : "")
       << (p.reservedFlag ? " reserved" : "") << (p.hasMissing ? " missing" : "") << " spread "
       << p.spread << " radius " << p.radius().first << "," << p.radius().second << " ["
       << genotypeText(p.genotype()) << "]";
  return text.str();
}

std::vector<std::string> describe(const std::vector<Progenitor>& list) {
  std::vector<std::string> lines;
  for (const Progenitor& p : list) lines.push_back(describe(p));
  return lines;
}

// Two mothers and two fathers around one son, and a son far from all: the radius decides which
// list each parent joins and with which flags.
TEST_F(ClassifyTest, SortsParentsIntoTheFourListsByRadius) {
  const std::string parents =
      "120 130 204 210 12\n122 126 202 206 15\n124 124 200 200 2001\n130 134 210 214 2005\n";
  const std::string sons = "120 124 200 204\n300 300 400 400\n";
  using Lines = std::vector<std::string>;
  struct Case {
    int radius;
    Lines mIncluded, mSemiIncluded, pIncluded, pSemiIncluded;
  };
  const Case cases[] = {
      {8,
       {"id 12 in total spread 16 radius 0,0 [120,130 204,210 ]"},
       {"id 15 semi spread 8 radius 0,0 [122,126 202,206 ]"},
       {"id 2001 in total spread 0 radius 0,0 [124,124 200,200 ]"},
       {}},
      {2,
       {},
       {"id 12 semi total spread 16 radius 0,0 [120,130 204,210 ]"},
       {},
       {"id 2001 semi total spread 0 radius 0,0 [124,124 200,200 ]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("radius " + std::to_string(c.radius));
    Data parentTable = table(parents);
    Data sonTable = table(sons);
    std::vector<Son> out;
    fillSpheres(parentTable, sonTable, out, c.radius);
    EXPECT_EQ(parentTable.nLoci, 2);
    EXPECT_EQ(sonTable.nLoci, 2);
    ASSERT_EQ(out.size(), 2u);
    const Son& first = out[0];
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.radius().first, c.radius);
    EXPECT_EQ(first.radius().second, c.radius);
    EXPECT_EQ(genotypeText(first.genotype()), "120,124 200,204 ");
    EXPECT_EQ(describe(first.mIncluded), c.mIncluded);
    EXPECT_EQ(describe(first.mSemiIncluded), c.mSemiIncluded);
    EXPECT_EQ(describe(first.pIncluded), c.pIncluded);
    EXPECT_EQ(describe(first.pSemiIncluded), c.pSemiIncluded);
    EXPECT_EQ(out[1].id, 2);
    EXPECT_TRUE(out[1].isEmpty());
  }
}

// A copy's flags belong to one offspring: the same parent is inside for one and half for another.
TEST_F(ClassifyTest, SameParentKeepsSeparateFlagsPerOffspring) {
  const std::vector<Son> out = classify("120 124 1001\n", "120 124\n120 130\n121 127\n", 4);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(describe(out[0].mIncluded),
            std::vector<std::string>{"id 1001 in total spread 4 radius 0,0 [120,124 ]"});
  EXPECT_EQ(describe(out[1].mSemiIncluded),
            std::vector<std::string>{"id 1001 semi total spread 4 radius 0,0 [120,124 ]"});
  EXPECT_EQ(describe(out[2].mSemiIncluded),
            std::vector<std::string>{"id 1001 semi spread 4 radius 0,0 [120,124 ]"});
  EXPECT_TRUE(out[1].mIncluded.empty());
  EXPECT_TRUE(out[2].mIncluded.empty());
}

// The mother count reads the last column of the first row's width; the identifier is column
// 2*nLoci. With an extra column the two differ, and the lists follow the count, not the ids.
TEST_F(ClassifyTest, SplitsByPositionNotByIdentifier) {
  const std::vector<Son> out =
      classify("120 124 3001 5\n120 124 2500 7\n120 124 1500 2600\n", "120 124\n", 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(idsOf(out[0].mIncluded), (std::vector<int>{3001, 2500}));
  EXPECT_EQ(idsOf(out[0].pIncluded), std::vector<int>{1500});
}

TEST_F(ClassifyTest, AllMothersOrNoMothers) {
  const std::string sons = "120 124\n130 130\n";
  const std::vector<Son> mothersOnly = classify("120 124 11\n130 130 12\n", sons, 0);
  const std::vector<Son> fathersOnly = classify("120 124 2011\n130 130 2012\n", sons, 0);
  ASSERT_EQ(mothersOnly.size(), 2u);
  ASSERT_EQ(fathersOnly.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mothersOnly[i].mIncluded.size(), 1u);
    EXPECT_TRUE(mothersOnly[i].pIncluded.empty());
    EXPECT_TRUE(mothersOnly[i].pSemiIncluded.empty());
    EXPECT_EQ(fathersOnly[i].pIncluded.size(), 1u);
    EXPECT_TRUE(fathersOnly[i].mIncluded.empty());
    EXPECT_TRUE(fathersOnly[i].mSemiIncluded.empty());
  }
}

TEST_F(ClassifyTest, NegativeRadiusLeavesEveryListEmpty) {
  // The all-missing parent and the identical one would be inside at any radius from 0.
  const std::vector<Son> out =
      classify("-99 -99 11\n120 124 12\n120 124 2001\n", "120 124\n-99 -99\n", -1);
  ASSERT_EQ(out.size(), 2u);
  for (const Son& s : out) {
    SCOPED_TRACE(s.id);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.radius().first, -1);
    EXPECT_EQ(s.radius().second, -1);
  }
  EXPECT_EQ(out[0].id, 1);
  EXPECT_EQ(out[1].id, 2);
}

TEST_F(ClassifyTest, MissingFlagsComeFromEachOwnRow) {
  const std::vector<Son> out = classify(
      "# a comment line is not a row\n-99 -99 -99 -99 11\n120 124 200 204 12\n"
      "120 124 -99 204 2001\n",
      "120 124 200 204\n500 500 -99 600\n700 700 800 800\n", 0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FALSE(out[0].hasMissing);
  EXPECT_TRUE(out[1].hasMissing);
  EXPECT_FALSE(out[2].hasMissing);
  // The parent missing everywhere is inside every sphere, radius 0 included.
  for (const Son& s : out) {
    SCOPED_TRACE(s.id);
    ASSERT_FALSE(s.mIncluded.empty());
    EXPECT_EQ(s.mIncluded.front().id, 11);
    EXPECT_TRUE(s.mIncluded.front().hasMissing);
    EXPECT_TRUE(s.mIncluded.front().totalMatch);
  }
  EXPECT_EQ(idsOf(out[0].mIncluded), (std::vector<int>{11, 12}));
  EXPECT_FALSE(out[0].mIncluded[1].hasMissing);
  ASSERT_EQ(idsOf(out[0].pIncluded), std::vector<int>{2001});
  EXPECT_TRUE(out[0].pIncluded[0].hasMissing);
}

// Inputs next to the checks that must pass them; the stops themselves are tested through the
// binary, by the fixtures.
TEST_F(ClassifyTest, InputsThatPassTheChecks) {
  struct PassCase {
    std::string name;
    std::string parents;
    std::string sons;
  };
  const std::vector<PassCase> cases = {
      {"later sons row longer", "120 124 11\n", "120 124\n120 124 130\n"},
      {"parents rows all one column wider", "120 124 11 5\n120 124 2001 2500\n", "120 124\n"},
      {"later parents row longer", "120 124 11\n120 124 2001 7\n", "120 124\n"},
      {"missing code as identifier counts as a mother", "120 124 -99\n120 124 2001\n", "120 124\n"},
      {"invalid allele before the identifier", "-5 124 200 204 11\n", "120 124 200 204\n"},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    Data parents = table(c.parents);
    Data sons = table(c.sons);
    std::vector<Son> out;
    const Outcome outcome = capture([&] { fillSpheres(parents, sons, out, 2); });
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.console, "");
    EXPECT_EQ(out.size(), sons.rows.size());
  }
}

TEST_F(ClassifyTest, AppendsWithoutClearing) {
  std::vector<Son> out(1);
  out[0].id = 99;
  Data parents = table("120 124 11\n");
  Data sons = table("120 124\n130 132\n");
  fillSpheres(parents, sons, out, 0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].id, 99);
  EXPECT_EQ(out[1].id, 1);
  EXPECT_EQ(out[2].id, 2);
}

// Simulated cohorts with values the simulator never writes put in, compared with the plain sphere
// tests on every pair. The classification takes other roads (a bitset filter for small radii, a
// distance that stops early), so the lists must come out the same on all of them.

// Every fifth row, at one locus: the invalid marker on both alleles (as the reader leaves it), the
// largest int, the smallest allele or a value off the ladder. Missing alleles stay, so that the
// rows' missing flags still hold.
void addExtremes(std::vector<std::vector<int>>& rows, std::size_t nLoci) {
  for (std::size_t r = 0; r < rows.size(); r += 5) {
    const std::size_t k = (r / 5) % nLoci;
    int& first = rows[r][2 * k];
    int& second = rows[r][2 * k + 1];
    if (first == MISSING_VALUE || second == MISSING_VALUE) continue;
    switch ((r / 5) % 4) {
      case 0:
        first = second = INVALID_ALLELE;
        break;
      case 1:
        first = 2147483647;
        break;
      case 2:
        second = 1;
        break;
      default:
        first += 1;
    }
  }
}

// The candidate lists of offspring i as the index path gives them, as records.
std::vector<std::vector<std::string>> listsOf(const Cohort& cohort, const Classification& classes,
                                              std::size_t i) {
  std::vector<std::vector<std::string>> lists(4);  // mIncluded, mSemiIncluded, pIncluded, ...
  for (std::size_t at = classes.start[i]; at < classes.start[i + 1]; ++at) {
    const CandidateEntry& c = classes.list[at];
    Progenitor copy = cohort.parents[c.parent];
    copy.included = c.inside;
    copy.semiIncluded = !c.inside;
    copy.totalMatch = c.totalMatch;
    const std::size_t list = (c.parent < cohort.mothers ? 0 : 2) + (c.inside ? 0 : 1);
    lists[list].push_back(describe(copy));
  }
  return lists;
}

// The index path (the bit-parallel filter, the bounded distance, the blocks over threads) lists
// the parents that fillSpheres, every parent through Sphere::inSphere and then
// Sphere::semiInSphere, does.
TEST_F(ClassifyTest, IndexPathAgreesWithThePlainSphereTests) {
  struct Shape {
    int mothers;
    int fathers;
    int sons;
    int nLoci;
  };
  // Parent counts on both sides of the filter's 64-parent words.
  const std::vector<Shape> shapes = {{1, 1, 6, 3},     {30, 33, 10, 70}, {32, 32, 10, 1},
                                     {20, 45, 10, 65}, {65, 65, 8, 10},  {1, 63, 8, 64},
                                     {100, 30, 6, 2},  {3, 4, 12, 20}};
  const std::vector<int> radii = {-1, 0, 1, 2, 4, 8, 9, 16, 17, 40};
  std::size_t listed = 0;
  std::size_t half = 0;
  std::uint64_t seed = 20240611;
  for (const Shape& shape : shapes) {
    const CohortText text =
        cohortText(seed++, shape.mothers, shape.fathers, shape.sons, shape.nLoci);
    for (int radius : radii) {
      SCOPED_TRACE(std::to_string(shape.mothers + shape.fathers) + " parents, " +
                   std::to_string(shape.nLoci) + " loci, radius " + std::to_string(radius));
      Data parents = table(text.parents);
      Data sons = table(text.sons);
      addExtremes(parents.rows, static_cast<std::size_t>(shape.nLoci));
      addExtremes(sons.rows, static_cast<std::size_t>(shape.nLoci));
      std::vector<Son> out;
      fillSpheres(parents, sons, out, radius);
      ASSERT_EQ(out.size(), sons.rows.size());
      const Cohort cohort = makeCohort(parents, sons, MISSING_VALUE);
      for (unsigned threads : {1u, 3u}) {
        const Classification classes = classifyCohort(cohort, radius, threads);
        ASSERT_EQ(classes.sons(), out.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
          SCOPED_TRACE("son " + std::to_string(i + 1) + ", " + std::to_string(threads) +
                       " threads");
          const std::vector<std::vector<std::string>> lists = listsOf(cohort, classes, i);
          EXPECT_EQ(lists[0], describe(out[i].mIncluded));
          EXPECT_EQ(lists[1], describe(out[i].mSemiIncluded));
          EXPECT_EQ(lists[2], describe(out[i].pIncluded));
          EXPECT_EQ(lists[3], describe(out[i].pSemiIncluded));
        }
      }
      for (const Son& son : out) {
        listed += son.mIncluded.size() + son.pIncluded.size() + son.mSemiIncluded.size() +
                  son.pSemiIncluded.size();
        half += son.mSemiIncluded.size() + son.pSemiIncluded.size();
      }
    }
  }
  // The tables must reach both lists, or the comparison above proves little.
  EXPECT_GT(half, 0u);
  EXPECT_GT(listed - half, 0u);
}

}  // namespace
