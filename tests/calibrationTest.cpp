#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "assign/classify.h"
#include "input/data.h"
#include "model/individuo.h"
#include "simulate/simulation.h"
#include "stats/calibration.h"
#include "support.h"

using namespace support;

namespace {

TEST(Calibration, ThresholdIsTheLowestMarginStillExactOftenEnough) {
  struct Case {
    const char* label;
    std::vector<std::pair<double, bool>> results;
    double share;
    std::optional<double> threshold;
  };
  const Case cases[] = {
      {"all exact: every assignment counts", {{5, true}, {1, true}, {3, true}}, 0.95, 1.0},
      {"a wrong one stops it", {{5, true}, {4, true}, {3, false}, {2, true}}, 0.95, 4.0},
      // At 3: 2 of 3 exact; at 2: 3 of 4.
      {"lower share reaches further", {{5, true}, {4, true}, {3, false}, {2, true}}, 0.6, 2.0},
      {"a recovered share counts", {{5, true}, {4, false}, {3, true}, {2, true}}, 0.75, 2.0},
      {"a tie is taken whole", {{3, true}, {3, false}, {2, true}}, 0.95, std::nullopt},
      {"a tie at half", {{3, true}, {3, false}, {2, true}}, 0.5, 2.0},
      {"the top one wrong", {{9, false}, {1, true}}, 0.95, std::nullopt},
      {"nothing assigned", {}, 0.8, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(thresholdFor(c.results, c.share), c.threshold);
  }
}

TEST(Calibration, ConfidenceComesFromTheMarginOfTrios) {
  const Thresholds t{3.0, 1.0};
  BestAssignment trio;
  trio.trios = 2;
  trio.score = LodScore{10, 8};
  struct Case {
    double delta;
    const char* confidence;
  };
  for (const Case c :
       {Case{3.0, "strict"}, Case{2.5, "relaxed"}, Case{1.0, "relaxed"}, Case{0.5, ""}}) {
    trio.delta = c.delta;
    EXPECT_EQ(confidenceOf(trio, t), c.confidence) << c.delta;
  }
  // The only trio: its lod against an unrelated offspring is the margin.
  trio.trios = 1;
  trio.delta.reset();
  EXPECT_EQ(confidenceOf(trio, t), "strict");
  trio.score = LodScore{2, 8};
  EXPECT_EQ(confidenceOf(trio, t), "relaxed");
  // A single parent is never called confident; neither is anything without thresholds.
  BestAssignment single = trio;
  single.trios = 0;
  single.score = LodScore{20, 8};
  EXPECT_EQ(confidenceOf(single, t), "");
  EXPECT_EQ(confidenceOf(trio, Thresholds{}), "");
}

class CalibrationRun : public MissingCodeTest {};

TEST_F(CalibrationRun, SameSeedGivesTheSameThresholdsAndCounts) {
  ScopedTempDir dir;
  SimulationOptions cohort;
  cohort.seed = 11;
  cohort.loci = 8;
  cohort.allelesMin = 6;
  cohort.allelesMax = 10;
  cohort.mothers = 60;
  cohort.fathers = 60;
  cohort.offspring = 1;
  writeSimulation(cohort, dir.path());
  Data parents("parents.PAR", MISSING_VALUE, "#");
  Data sons("sons.PRO", MISSING_VALUE, "#");
  std::vector<Son> sonList;
  fillSpheres(parents, sons, sonList, 2);

  CalibrationOptions options;
  options.offspring = 600;
  options.seed = 5;
  options.radius = 2;
  options.missing = 0.02;
  const Calibration first = calibrate(parents, 60, options);
  const Calibration again = calibrate(parents, 60, options);
  EXPECT_EQ(first.thresholds.strict, again.thresholds.strict);
  EXPECT_EQ(first.thresholds.relaxed, again.thresholds.relaxed);
  EXPECT_EQ(first.exact, again.exact);
  EXPECT_EQ(first.wrong, again.wrong);
  EXPECT_EQ(first.unassigned, again.unassigned);
  EXPECT_EQ(first.exact + first.wrong + first.unassigned, 600u);
  // A tenth of the offspring lack a sampled mother or father, so not all can be exact.
  EXPECT_GT(first.wrong + first.unassigned, 0u);
  EXPECT_GT(first.exact, first.wrong);
  ASSERT_TRUE(first.thresholds.relaxed);
  ASSERT_TRUE(first.lowest);
  EXPECT_EQ(first.lowest, again.lowest);
  EXPECT_LE(*first.lowest, *first.thresholds.relaxed);
}

}  // namespace
