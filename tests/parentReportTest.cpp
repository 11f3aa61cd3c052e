/*
 * These tests pin the exact bytes of the parent report. Most of them build Son records by hand
 * with chosen candidate lists, render them through writeParents into a string and compare that
 * with a literal or assembled text, tabs and blank lines included. The last test takes a whole
 * generated cohort instead: it renders the Son records filled by fillSpheres, then renders the
 * same cohort from candidate indices under several thread counts, and requires equal text. The
 * record path thus serves as the reference for the index path, so the handwritten cases indirectly
 * support both.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/matings.h"
#include "assign/trioSearch.h"
#include "driver/reportInputs.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/family.h"
#include "model/individuo.h"
#include "model/trios.h"
#include "report/familyReport.h"
#include "report/parentReport.h"
#include "report/reportFormat.h"
#include "report/text.h"
#include "simulate/cohortText.h"
#include "support.h"

using namespace support;

namespace {

// A std::string, so that expected texts can be joined with + even next to a literal, as in RULE +
// "\n".
const std::string RULE(RULE_LINE);
const std::string PARENT_COLUMNS = "SONS\t\tMOTHERS\t\t\t\tFATHERS\t\n";

// A candidate as classification leaves it; only the id and the match flag reach the report.
Progenitor candidate(int id, bool totalMatch = false) {
  Progenitor p = parent(id, {100, 100});
  p.totalMatch = totalMatch;
  return p;
}

// Lists left out of a designated initializer stay empty, so a test names only the ones it needs.
// The designators must follow this declaration order or the initializer does not compile.
struct Candidates {
  std::vector<Progenitor> mIncluded = {};
  std::vector<Progenitor> mSemiIncluded = {};
  std::vector<Progenitor> pIncluded = {};
  std::vector<Progenitor> pSemiIncluded = {};
};

// The default radius of 2 is the one that parentHeader(2) expects in the tests below; change both
// together.
Son sonWith(int id, const Candidates& c, int radius = 2) {
  Son s = son(id, {100, 100}, radius);
  s.mIncluded = c.mIncluded;
  s.mSemiIncluded = c.mSemiIncluded;
  s.pIncluded = c.pIncluded;
  s.pSemiIncluded = c.pSemiIncluded;
  return s;
}

std::string parentsText(const std::vector<Son>& sons) {
  std::ostringstream out;
  writeParents(out, sons);
  return out.str();
}

// Ends right after the rule line. The blank line in front of a son's block belongs to that block,
// so callers add it themselves.
std::string parentHeader(int radius) {
  return "Radius = " + std::to_string(radius) + "\n\n" + PARENT_COLUMNS + RULE + "\n";
}

TEST(ParentReport, SkippedSonFathersOnlyAndLeftoverFathersByteForByte) {
  std::vector<Son> sons;
  sons.push_back(sonWith(1, {.mIncluded = {candidate(12)},
                             .mSemiIncluded = {candidate(15, true), candidate(18)},
                             .pIncluded = {candidate(2001)},
                             .pSemiIncluded = {candidate(2005)}}));
  // A son with no candidates gets no rows and no rule, yet still uses up its number: the block
  // after 1 is 3.
  sons.push_back(sonWith(2, {}));
  sons.push_back(
      sonWith(3, {.pIncluded = {candidate(2003)}, .pSemiIncluded = {candidate(2007, true)}}));
  // One mother against three fathers: 2002 shares the row of 21, then 2004 and 2009 follow on rows
  // where seven tabs stand in for the number and mother columns.
  sons.push_back(sonWith(4, {.mIncluded = {candidate(21)},
                             .pIncluded = {candidate(2002), candidate(2004)},
                             .pSemiIncluded = {candidate(2009)}}));

  // Spelled out in full instead of using parentHeader and RULE. Expectations built from RULE move
  // along with RULE_LINE, while this literal fails if the rule's length or the column titles
  // change.
  const std::string expected =
      "Radius = 2\n"
      "\n"
      "SONS\t\tMOTHERS\t\t\t\tFATHERS\t\n"
      "-----------------------------------------------------------------\n"
      "\n"
      "1\t\t12(I-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n"
      "\t\t15(S-TOTAL MATCH)\t\t2005(NON-TOTAL MATCH)\n"
      "\t\t18(NON-TOTAL MATCH)\t\t\n"
      "-----------------------------------------------------------------\n"
      "\n"
      "3\t\t\t\t\t\t\t2003(I-TOTAL MATCH)\n"
      "\t\t\t\t\t\t\t2007(S-TOTAL MATCH)\n"
      "-----------------------------------------------------------------\n"
      "\n"
      "4\t\t21(I-TOTAL MATCH)\t\t2002(I-TOTAL MATCH)\n"
      "\t\t\t\t\t\t\t2004(I-TOTAL MATCH)\n"
      "\t\t\t\t\t\t\t2009(NON-TOTAL MATCH)\n"
      "-----------------------------------------------------------------\n";
  EXPECT_EQ(parentsText(sons), expected);
}

// The radius is taken from the first son, so an empty list has none to show: the output is a blank
// line, the column titles and the rule.
TEST(ParentReport, NoSonsGivesThreeLinesWithoutRadius) {
  EXPECT_EQ(parentsText({}), "\n" + PARENT_COLUMNS + RULE + "\n");
}

TEST(ParentReport, SonsWithoutCandidatesLeaveOnlyTheHeader) {
  EXPECT_EQ(parentsText({sonWith(1, {}, 6), sonWith(2, {}, 6)}), parentHeader(6));
}

// How mother rows and the father queue line up for one son.
TEST(ParentReport, RowsPairMothersWithTheFatherQueue) {
  // The body holds only the son's rows; the loop below adds the header, the blank line and the
  // closing rule.
  struct Case {
    const char* name;
    Candidates candidates;
    std::string body;
  };
  // Fathers form one queue, included before half-included, and each mother row takes the next one.
  // With mothers 5 and 6, included father 2001 and half-included 2002 and 2003, the rows are 5
  // with 2001, 6 with 2002, then 2003 alone. Once the queue is empty, a mother row still ends in
  // its two tabs.
  const std::vector<Case> cases = {
      {"mothers only",
       {.mIncluded = {candidate(5)}, .mSemiIncluded = {candidate(6, true), candidate(7)}},
       "1\t\t5(I-TOTAL MATCH)\t\t\n"
       "\t\t6(S-TOTAL MATCH)\t\t\n"
       "\t\t7(NON-TOTAL MATCH)\t\t\n"},
      {"half-included mothers only",
       {.mSemiIncluded = {candidate(8)}},
       "1\t\t8(NON-TOTAL MATCH)\t\t\n"},
      {"fathers only",
       {.pIncluded = {candidate(2001), candidate(2002)}, .pSemiIncluded = {candidate(2003, true)}},
       "1\t\t\t\t\t\t\t2001(I-TOTAL MATCH)\n"
       "\t\t\t\t\t\t\t2002(I-TOTAL MATCH)\n"
       "\t\t\t\t\t\t\t2003(S-TOTAL MATCH)\n"},
      {"half-included fathers only",
       {.pSemiIncluded = {candidate(2004), candidate(2005, true)}},
       "1\t\t\t\t\t\t\t2004(NON-TOTAL MATCH)\n"
       "\t\t\t\t\t\t\t2005(S-TOTAL MATCH)\n"},
      {"more fathers than mothers",
       {.mSemiIncluded = {candidate(5)},
        .pIncluded = {candidate(2001), candidate(2002)},
        .pSemiIncluded = {candidate(2003), candidate(2004, true)}},
       "1\t\t5(NON-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n"
       "\t\t\t\t\t\t\t2002(I-TOTAL MATCH)\n"
       "\t\t\t\t\t\t\t2003(NON-TOTAL MATCH)\n"
       "\t\t\t\t\t\t\t2004(S-TOTAL MATCH)\n"},
      {"mother rows run past the included fathers",
       {.mIncluded = {candidate(5)},
        .mSemiIncluded = {candidate(6)},
        .pIncluded = {candidate(2001)},
        .pSemiIncluded = {candidate(2002, true), candidate(2003)}},
       "1\t\t5(I-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n"
       "\t\t6(NON-TOTAL MATCH)\t\t2002(S-TOTAL MATCH)\n"
       "\t\t\t\t\t\t\t2003(NON-TOTAL MATCH)\n"},
      {"more mothers than fathers",
       {.mIncluded = {candidate(5), candidate(6)},
        .mSemiIncluded = {candidate(7, true)},
        .pSemiIncluded = {candidate(2001)}},
       "1\t\t5(I-TOTAL MATCH)\t\t2001(NON-TOTAL MATCH)\n"
       "\t\t6(I-TOTAL MATCH)\t\t\n"
       "\t\t7(S-TOTAL MATCH)\t\t\n"},
      // The full-inclusion tag does not look at the match flag, in either column.
      {"included tags ignore the match flag",
       {.mIncluded = {candidate(5, true), candidate(6, false)},
        .pIncluded = {candidate(2001, true), candidate(2002, false), candidate(2003, true)}},
       "1\t\t5(I-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n"
       "\t\t6(I-TOTAL MATCH)\t\t2002(I-TOTAL MATCH)\n"
       "\t\t\t\t\t\t\t2003(I-TOTAL MATCH)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parentsText({sonWith(1, c.candidates)}),
              parentHeader(2) + "\n" + c.body + RULE + "\n");
  }
}

// The father queue starts afresh for every son.
TEST(ParentReport, FatherQueueIsPerSon) {
  const Candidates both = {.mIncluded = {candidate(5)},
                           .pIncluded = {candidate(2001)},
                           .pSemiIncluded = {candidate(2002)}};
  // Leaves out the son's number so that one text serves both sons. A queue position carried over
  // from son 1 would leave son 2 without fathers.
  const std::string body =
      "\t\t5(I-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n"
      "\t\t\t\t\t\t\t2002(NON-TOTAL MATCH)\n" +
      RULE + "\n";
  EXPECT_EQ(parentsText({sonWith(1, both), sonWith(2, both)}),
            parentHeader(2) + "\n1" + body + "\n2" + body);
}

TEST(ParentReport, SonNumberIsItsPositionNotItsId) {
  std::vector<Son> sons = {sonWith(9, {}, 4), sonWith(40, {.mIncluded = {candidate(5)}}, 4),
                           sonWith(7, {.pIncluded = {candidate(2001)}}, 4)};
  // Only the first value of the first son's radius is the typed radius.
  sons[0].sphere.radius = Par{4, 11};
  // Ids 9, 40 and 7 appear nowhere. The first son prints no block but still supplies the radius 4,
  // and the other two are numbered 2 and 3.
  EXPECT_EQ(parentsText(sons), parentHeader(4) + "\n2\t\t5(I-TOTAL MATCH)\t\t\n" + RULE + "\n" +
                                   "\n3\t\t\t\t\t\t\t2001(I-TOTAL MATCH)\n" + RULE + "\n");
}

class ParentReportFromIndices : public MissingCodeTest {};

// The run's Parent.out from candidate indices, formatted in blocks over threads, has the same
// bytes as the one of the Son records, for every thread count; the cohort spans many blocks.
TEST_F(ParentReportFromIndices, SameBytesAsFromRecordsForEveryThreadCount) {
  const CohortText text = cohortText(11, 120, 130, 2500, 6);
  for (int radius : {0, 4, 8}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    // Each path parses its own tables from the same text, so whatever fillSpheres does to these
    // cannot reach the cohort built below.
    Data parents = table(text.parents);
    Data sons = table(text.sons);
    std::vector<Son> sonList;
    fillSpheres(parents, sons, sonList, radius);
    // One reference text per radius, which every thread count is then held against.
    const std::string expected = parentsText(sonList);

    Data parentTable = table(text.parents);
    Data sonTable = table(text.sons);
    const Cohort cohort = makeCohort(parentTable, sonTable, MISSING_VALUE);
    // 0, a caller's unset count, works as 1.
    for (unsigned threads : {0u, 1u, 2u, 7u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Classification classes = classifyCohort(cohort, radius, threads);
      std::ostringstream parentReport;
      writeParents(parentReport, classes, parentIds(cohort), threads);
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print both very long texts on a
      // mismatch.
      EXPECT_TRUE(parentReport.str() == expected);
      // Enough text for several blocks.
      if (radius == 8) {
        // Without this floor, a cohort that yielded few candidates could let the comparison pass
        // without the text ever being split.
        EXPECT_GT(classes.list.size(), 40000u);
      }
    }
  }
}

}  // namespace
