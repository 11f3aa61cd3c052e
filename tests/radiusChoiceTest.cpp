/*
 * Checks which radius chooseRadius picks from a sweep and the exact sentence it gives as the
 * reason. Small builders make one sweep row per radius, each adding to the last: plain trio
 * counts, then a score against the truth, then a score for the best trio. A table pairs lists of
 * such rows with the expected radius and reason, and one loop runs them all. The rows carry just
 * the figures set here, so the expected percentages can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decide/radiusChoice.h"

namespace {

// 100 offspring per radius: `withTrio` of them have at least one trio, `trios` trios in all
// (default one each).
SweepRow counted(int radius, int withTrio, int trios = -1) {
  SweepRow row;
  row.radius = radius;
  row.counts.offspring = 100;
  // With 100 offspring, withTrio reads directly as a percentage; it must stay within 0 to 100 or
  // this count turns negative.
  row.counts.noTrio = 100 - withTrio;
  // Any negative value means one trio each, so an explicit 0 still counts as zero. counted(2, 80,
  // 82) gives 2 trios beyond one per offspring.
  row.counts.trios = trios < 0 ? withTrio : trios;
  return row;
}

SweepRow scored(int radius, int only) {
  // The trio share is the same 90% at each radius, so the counts alone would favour the smallest;
  // a larger expected radius can come only from the truth figures.
  SweepRow row = counted(radius, 90);
  row.hasTruth = true;
  row.truth.sampled = 80;
  row.truth.only = only;
  return row;
}

SweepRow bestScored(int radius, int only, int bestExact) {
  SweepRow row = scored(radius, only);
  row.hasBest = true;
  row.best.trioExact = bestExact;
  // Adding the radius keeps this apart from the plain remainder: 78 exact at radius 4 gives 6, not
  // 2, so a reason that derived the number by subtraction would not match.
  row.best.wrong = 80 - bestExact + radius;
  return row;
}

TEST(ChooseRadius, TakesTheMostTrueAnswersOrWhereTheTrioShareLevelsOff) {
  struct Case {
    const char* label;
    std::vector<SweepRow> rows;
    int radius;
    std::string reason;
  };
  // In the case where wrong trios outgrow the rest, the extras are 2 at radius 2 (82 - 80) and 19
  // at radius 4 (100 - 81): 17 more against 1 more offspring, so radius 2 is expected although the
  // share still rises.
  const Case cases[] = {
      {"truth, one best radius",
       {scored(0, 50), scored(2, 70), scored(4, 60)},
       2,
       "the true trio is the only trio for 70 of 80 offspring with both parents sampled (87.5%), "
       "more than at any other radius swept"},
      {"truth, a tie goes to the smallest and says so",
       {scored(0, 4), scored(2, 4), scored(4, 4), scored(6, 0)},
       0,
       "the true trio is the only trio for 4 of 80 offspring with both parents sampled (5.0%), as "
       "at radius 2, 4, the smallest taken"},
      {"best trios scored: the most exact ones, not the most single true trios",
       {bestScored(0, 50, 55), bestScored(2, 70, 72), bestScored(4, 60, 78)},
       4,
       "the best trio is the true one for 78 of 80 offspring with both parents sampled (97.5%), "
       "more than at any other radius swept; there 6 best rows name a wrong parent (best_wrong)"},
      {"best trios scored, a tie goes to the smallest",
       {bestScored(0, 10, 60), bestScored(2, 20, 75), bestScored(4, 30, 75)},
       2,
       "the best trio is the true one for 75 of 80 offspring with both parents sampled (93.8%), "
       "as at radius 4, the smallest taken; there 7 best rows name a wrong parent (best_wrong)"},
      {"no truth, the share levels off",
       {counted(0, 60), counted(2, 80), counted(4, 80), counted(6, 80)},
       2,
       "past it the share of offspring with at least one trio grows by less than one point per "
       "step (80.0% here, 80.0% at radius 6)"},
      {"no truth, a flat step before a rise, as odd radii on a 2-unit ladder",
       {counted(0, 61), counted(1, 61), counted(2, 89), counted(3, 89), counted(4, 90),
        counted(5, 90), counted(6, 90)},
       4,
       "past it the share of offspring with at least one trio grows by less than one point per "
       "step (90.0% here, 90.0% at radius 6)"},
      {"no truth, a rise of exactly a point still counts",
       {counted(0, 60), counted(2, 80), counted(4, 81), counted(6, 81)},
       4,
       "past it the share of offspring with at least one trio grows by less than one point per "
       "step (81.0% here, 81.0% at radius 6)"},
      {"no truth, never growing",
       {counted(0, 50), counted(2, 50)},
       0,
       "past it the share of offspring with at least one trio grows by less than one point per "
       "step (50.0% here, 50.0% at radius 2)"},
      {"no truth, still growing: the sweep's edge says the rule did not settle",
       {counted(0, 60), counted(2, 80)},
       2,
       "the rule did not settle within the radii swept: the share of offspring with at least one "
       "trio (80.0% here) still grows by a point or more per step, and the trios beyond one per "
       "offspring never outgrew it; sweep larger radii"},
      {"no truth, still growing, but the surely wrong trios outgrow the offspring with a trio",
       {counted(0, 60), counted(2, 80, 82), counted(4, 81, 100), counted(6, 90, 300)},
       2,
       "past it the trios beyond one per offspring, wrong whatever the truth, grow faster than the "
       "offspring with a trio, which bound the true ones (an offspring has one): from radius 2 to "
       "4, 17 more of them against 1 more offspring with a trio"},
      {"no truth, the share levels off before the wrong trios outgrow it",
       {counted(0, 60), counted(2, 80, 85), counted(4, 80, 85), counted(6, 80, 90)},
       2,
       "past it the share of offspring with at least one trio grows by less than one point per "
       "step (80.0% here, 80.0% at radius 6)"},
      {"one radius", {counted(4, 10)}, 4, "the only radius swept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RadiusChoice choice = chooseRadius(c.rows);
    EXPECT_EQ(choice.radius, c.radius);
    // The whole sentence is compared, rounding included (75 of 80 is 93.75%, printed as 93.8%), so
    // a change of wording in chooseRadius must be matched in the table.
    EXPECT_EQ(choice.reason, c.reason);
  }
}

}  // namespace
