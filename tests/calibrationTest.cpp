/*
 * Checks how posteriors and margins become confidence levels, first on small hand-made lists and
 * then on simulated cohorts. The list tests feed pairs of a score and whether that assignment was
 * exact, and compare the threshold, counts or level name that comes back. The fixture's tests
 * write a seeded cohort to a temporary directory, read its candidates back and run the whole
 * calibration on them. Those runs compare counts between thread numbers and put wide bounds on how
 * many rows are exact.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "input/data.h"
#include "simulate/cohortText.h"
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
  // The share is taken over every result at or above a margin, and the lowest margin that meets it
  // wins, even when a higher one fell short. In the recovered case the shares are 1/1 at 5, 1/2 at
  // 4, 2/3 at 3 and 3/4 at 2, so 0.75 is met exactly at 2.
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

TEST(Calibration, ConfidenceComesFromThePosteriorOfAnyRow) {
  struct Case {
    const char* label;
    Thresholds thresholds;
    int mother, father;
    double posterior;
    const char* confidence;
  };
  // Without a relaxed threshold no posterior can earn that level, so 0.98, short of 0.99, gets the
  // empty string.
  const Thresholds raised{0.99, std::nullopt};
  const Case cases[] = {
      {"a trio at the strict promise", {}, 1, 2001, 0.95, "strict"},
      {"a trio just below", {}, 1, 2001, 0.9499, "relaxed"},
      {"a partial row", {}, 1, 0, 0.97, "strict"},
      {"an empty row", {}, 0, 0, 0.85, "relaxed"},
      {"below both", {}, 1, 2001, 0.79, ""},
      {"a raised strict level", raised, 1, 2001, 0.98, ""},
      {"a relaxed level never reached", raised, 1, 2001, 0.995, "strict"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BestRow a;
    a.mother = c.mother;
    a.father = c.father;
    a.posterior = c.posterior;
    EXPECT_EQ(confidenceOf(a, c.thresholds), c.confidence);
  }
}

TEST(Calibration, ALevelShortOfItsPromiseIsRaised) {
  struct Case {
    const char* label;
    std::vector<std::pair<double, bool>> results;
    std::optional<double> threshold;
    std::size_t rows, exact;
  };
  // The rows and exact counts belong to the promised level, not to the raised one. In the raised
  // case three rows reach 0.95 and two are exact, which is too few; from 0.98 up it is 2 of 2, yet
  // the counts stay 3 and 2.
  const Case cases[] = {
      {"kept", {{0.99, true}, {0.96, true}, {0.5, false}}, 0.95, 2, 2},
      {"raised past the wrong one",
       {{0.99, true}, {0.98, true}, {0.96, false}, {0.5, false}},
       0.98,
       3,
       2},
      {"never reached", {{0.99, false}, {0.97, true}}, std::nullopt, 2, 1},
      {"no row to check: kept untested", {{0.5, true}}, 0.95, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const LevelCheck level = checkLevel(c.results, STRICT_SHARE);
    EXPECT_EQ(level.threshold, c.threshold);
    EXPECT_EQ(level.rows, c.rows);
    EXPECT_EQ(level.exact, c.exact);
    // An empty optional differs from any number, so a level that was never reached counts as
    // raised too.
    EXPECT_EQ(level.raised(), c.threshold != STRICT_SHARE);
  }
}

// 60 candidates of each sex at 8 loci of few alleles, as read from parents.PAR.
class CalibrationRun : public MissingCodeTest {
 protected:
  static constexpr std::size_t LOCI = 8;
  static constexpr std::size_t MOTHERS = 60;

  void SetUp() override {
    MissingCodeTest::SetUp();
    SimulationOptions cohort;
    cohort.seed = 11;
    cohort.loci = static_cast<int>(LOCI);
    cohort.allelesMin = 6;
    cohort.allelesMax = 10;
    cohort.mothers = static_cast<int>(MOTHERS);
    cohort.fathers = static_cast<int>(MOTHERS);
    cohort.offspring = 1;
    // A fatal failure here leaves SetUp before the table is read, and GoogleTest then skips the
    // test body, so no test dereferences an empty optional.
    ASSERT_EQ(support::textOf(writeSimulation(cohort, dir.path())), "");
    parents.emplace("parents.PAR", MISSING_VALUE, "#");
  }

  ScopedTempDir dir;
  std::optional<Data> parents;
};

TEST_F(CalibrationRun, SameSeedGivesTheSameCountsAndMostRowsAreExact) {
  CalibrationOptions options;
  options.offspring = 600;
  options.seed = 5;
  options.missing = 0.02;
  options.parameters.unsampledMothers = 0.2;
  options.threads = 3;
  const Calibration first = calibrate(*parents, LOCI, MOTHERS, options);
  // One thread must give the counts three gave: the split of the work may not change what is
  // simulated.
  options.threads = 1;
  const Calibration again = calibrate(*parents, LOCI, MOTHERS, options);
  EXPECT_FALSE(first.problem) << first.problem->text;
  EXPECT_EQ(first.rows, 600u);
  EXPECT_EQ(first.exact, again.exact);
  EXPECT_EQ(first.strict.rows, again.strict.rows);
  EXPECT_EQ(first.strict.exact, again.strict.exact);
  EXPECT_EQ(first.thresholds.strict, again.thresholds.strict);
  // Eight loci of few alleles leave room for mistakes, but most rows are right.
  EXPECT_LT(first.exact, 600u);
  EXPECT_GT(first.exact, 450u);
  EXPECT_GT(first.strict.rows, 0u);
  options.radius = 2;
  const Calibration restricted = calibrate(*parents, LOCI, MOTHERS, options);
  EXPECT_EQ(restricted.rows, 600u);
  // The row count stays at 600 under a radius, so a changed exact count is what shows that the
  // radius took effect.
  EXPECT_NE(restricted.exact, first.exact);
}

// The simulated offspring carry the parameters' null alleles, so the model that scores them must
// know those nulls too, as best's model of the user's rows does.
TEST_F(CalibrationRun, NullAllelesAreScoredAsTheyAreSimulated) {
  CalibrationOptions options;
  options.offspring = 600;
  options.parameters.nulls.assign(LOCI, 0.3);
  options.threads = 2;
  const Calibration c = calibrate(*parents, LOCI, MOTHERS, options);
  ASSERT_FALSE(c.problem) << c.problem->text;
  // Scored without them, 152 of these rows were exact and both levels fell short.
  EXPECT_GT(c.exact, 400u);
  EXPECT_GT(c.strict.rows, 100u);
  EXPECT_FALSE(c.strict.raised());
  EXPECT_FALSE(c.relaxed.raised());
}

}  // namespace
