#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/matings.h"
#include "assign/trioSearch.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/family.h"
#include "model/trios.h"
#include "simulate/cohortText.h"
#include "support.h"

using namespace support;

namespace {

class TrioSearchTest : public MissingCodeTest {};

using Trio = std::tuple<int, int, int>;  // offspring, mother, father identifiers

std::vector<Trio> familyTrios(const std::vector<Family>& families) {
  std::vector<Trio> result;
  for (const Family& f : families) result.emplace_back(f.son.id, f.mother.id, f.father.id);
  return result;
}

std::vector<Trio> compactTrios(const Cohort& cohort, const Trios& trios) {
  std::vector<Trio> result;
  for (std::size_t i = 0; i < trios.sons(); ++i) {
    for (std::size_t t = trios.start[i]; t < trios.start[i + 1]; ++t) {
      const ParentPair& p = trios.pairs[t];
      result.emplace_back(static_cast<int>(i) + 1, cohort.parents[p.mother].id,
                          cohort.parents[p.father].id);
    }
  }
  return result;
}

bool sameClassification(const Classification& a, const Classification& b) {
  if (a.start != b.start || a.list.size() != b.list.size() || a.mothers != b.mothers) return false;
  for (std::size_t i = 0; i < a.list.size(); ++i) {
    if (a.list[i].parent != b.list[i].parent || a.list[i].inside != b.list[i].inside ||
        a.list[i].totalMatch != b.list[i].totalMatch) {
      return false;
    }
  }
  return true;
}

// The search by indices finds the trios of matings on the sons of fillSpheres, in the same order,
// and neither the classification nor the trios depend on the thread count.
TEST_F(TrioSearchTest, SameTriosAsMatingsForEveryThreadCount) {
  std::size_t trioCount = 0;
  for (unsigned seed : {3u, 4u}) {
    const CohortText text = cohortText(seed, 90, 110, 500, 8);
    for (int radius : {-1, 0, 2, 4, 8, 17}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", radius " + std::to_string(radius));
      Data parents = table(text.parents);
      Data sons = table(text.sons);
      std::vector<Son> sonList;
      fillSpheres(parents, sons, sonList, radius);
      std::vector<Family> families;
      matings(sonList, families);
      const std::vector<Trio> expected = familyTrios(families);
      trioCount += expected.size();

      Data parentTable = table(text.parents);
      Data sonTable = table(text.sons);
      const Cohort cohort = makeCohort(parentTable, sonTable, MISSING_VALUE);
      const Classification single = classifyCohort(cohort, radius, 1);
      const Trios singleTrios = findTrios(cohort, single, 1);
      EXPECT_EQ(compactTrios(cohort, singleTrios), expected);
      for (const ParentPair& p : singleTrios.pairs) {
        EXPECT_LT(p.mother, cohort.mothers);
        EXPECT_GE(p.father, cohort.mothers);
      }
      // 0, a caller's unset count, works as 1.
      for (unsigned threads : {0u, 2u, 7u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Classification classes = classifyCohort(cohort, radius, threads);
        EXPECT_TRUE(sameClassification(classes, single));
        const Trios trios = findTrios(cohort, classes, threads);
        EXPECT_EQ(trios.start, singleTrios.start);
        EXPECT_EQ(compactTrios(cohort, trios), expected);
      }
    }
  }
  EXPECT_GT(trioCount, 10000u);
}

// The classification is only read, so one serves several searches, and the trios of an
// offspring without candidates of both sexes are empty.
TEST_F(TrioSearchTest, OffspringWithoutBothSexesHaveNoTrios) {
  Data parents = table("120 124 11\n120 124 12\n");
  Data sons = table("120 124\n130 130\n");
  const Cohort cohort = makeCohort(parents, sons, MISSING_VALUE);
  const Classification classes = classifyCohort(cohort, 0, 3);
  ASSERT_EQ(classes.sons(), 2u);
  EXPECT_EQ(classes.start, (std::vector<std::size_t>{0, 2, 2}));
  const Trios trios = findTrios(cohort, classes, 3);
  EXPECT_EQ(trios.start, (std::vector<std::size_t>{0, 0, 0}));
  EXPECT_EQ(trios.sonsWithTrios(), 0u);
  EXPECT_EQ(findTrios(cohort, classes, 1).start, trios.start);
}

// The index path takes the missing code from its cohort: the companion sets no process-wide
// code, and a -99 must still match anything there.
TEST_F(TrioSearchTest, MissingAllelesFollowTheCohortsCodeNotTheProcessWideOne) {
  valoresperdidos = 0;  // as the companion leaves it
  Data parents = table("150 154 210 214 1\n150 152 -99 -99 2001\n");
  Data sons = table("150 150 -99 -99\n");
  const Cohort cohort = makeCohort(parents, sons, MISSING_VALUE);
  const Classification classes = classifyCohort(cohort, 0, 1);
  EXPECT_EQ(compactTrios(cohort, findTrios(cohort, classes, 1)), (std::vector<Trio>{{1, 1, 2001}}));
}

}  // namespace
