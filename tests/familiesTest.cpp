// Families of the unsampled: the family likelihood against a brute-force sum, families found on a
// simulated cohort, and the same answer on any thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assign/cohort.h"
#include "decide/truthScore.h"
#include "formats/inputError.h"
#include "formats/truth.h"
#include "formats/unsampledTable.h"
#include "input/data.h"
#include "stats/explainCohort.h"
#include "stats/families.h"
#include "support.h"

using namespace support;

namespace {

// The mother's ordered true genotype (a, b) drawn with p(a) p(b), each offspring passing on either
// allele with chance 1/2: prod over offspring of (g(a) + g(b)) / 2, summed over every (a, b).
double bruteForce(const std::vector<std::vector<double>>& shares, const std::vector<double>& p) {
  double sum = 0;
  for (std::size_t a = 0; a < p.size(); ++a) {
    for (std::size_t b = 0; b < p.size(); ++b) {
      double term = p[a] * p[b];
      for (const std::vector<double>& g : shares) term *= 0.5 * (g[a] + g[b]);
      sum += term;
    }
  }
  return std::log(sum);
}

TEST(FamilyLikelihood, MatchesEveryOrderedGenotypeSummed) {
  const std::vector<double> p = {0.5, 0.3, 0.2};
  const struct {
    const char* label;
    std::vector<std::vector<double>> shares;
  } cases[] = {
      {"one offspring", {{1.6, 0.4, 0.8}}},
      {"two sharing allele 0", {{1.8, 0.2, 0.1}, {1.7, 0.3, 0.2}}},
      {"three, alleles 0 and 2", {{1.9, 0.1, 0.1}, {0.1, 0.1, 4.6}, {1.2, 0.3, 1.7}}},
      {"four with an untyped locus (g = 1)",
       {{1, 1, 1}, {0.2, 3.0, 0.05}, {0.3, 2.9, 0.1}, {1, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NEAR(familyLocusLogRatio(c.shares, p), bruteForce(c.shares, p), 1e-9);
  }
  // With g_i scaled to sum_t p(t) g_i(t) = 1, as the search keeps it, a lone offspring says
  // nothing (ratio 1) and a pair is (1 + sum_t p(t) g_i(t) g_j(t)) / 2, the seeding's shortcut.
  const auto scaled = [&](std::vector<double> g) {
    double total = 0;
    for (std::size_t t = 0; t < p.size(); ++t) total += p[t] * g[t];
    for (double& x : g) x /= total;
    return g;
  };
  const std::vector<double> gi = scaled({1.8, 0.2, 0.1});
  const std::vector<double> gj = scaled({0.3, 2.0, 0.95});
  EXPECT_NEAR(familyLocusLogRatio({gi}, p), 0, 1e-12);
  double dot = 0;
  for (std::size_t t = 0; t < p.size(); ++t) dot += p[t] * gi[t] * gj[t];
  EXPECT_NEAR(familyLocusLogRatio({gi, gj}, p), std::log(0.5 * (1 + dot)), 1e-9);
}

std::unique_ptr<Data> fromText(const std::string& text) {
  std::istringstream in(text);
  return std::make_unique<Data>(in, MISSING_VALUE, "#");
}

struct FamilyRun {
  std::vector<BestRow> rows;
  Families families;
};

FamilyRun familiesOf(const CohortText& text, unsigned threads) {
  const std::unique_ptr<Data> parents = fromText(text.parents);
  const std::unique_ptr<Data> sons = fromText(text.sons);
  const Cohort cohort = makeCohort(*parents, *sons, MISSING_VALUE);
  Explanation e = explainCohort(*parents, cohort, ExplainOptions{}, std::nullopt, threads);
  const ParentageModel model(e.loci, e.estimate.parameters);
  FamilyRun run;
  run.families = inferFamilies(cohort, model, e.assignments, FamilyOptions{}, threads);
  run.rows = std::move(e.assignments);
  for (std::size_t r = 0; r < run.rows.size(); ++r) {
    const int m = run.families.motherFamily[r];
    const int f = run.families.fatherFamily[r];
    if (run.rows[r].mother == 0 && m != 0) {
      run.rows[r].editWords().motherFamily = familyLabel(Sex::mother, m);
    }
    if (run.rows[r].father == 0 && f != 0) {
      run.rows[r].editWords().fatherFamily = familyLabel(Sex::father, f);
    }
  }
  return run;
}

CohortText hiddenCohort(std::uint64_t seed) {
  SimulationOptions o = cohortOptions(seed, 60, 60, 600, 12);
  o.error = 0.01;
  o.unsampledMothers = 0.3;
  o.unsampledFathers = 0.3;
  return cohortText(o);
}

TEST(Families, RecoveredOnASimulatedCohort) {
  const CohortText text = hiddenCohort(31);
  const FamilyRun run = familiesOf(text, 4);
  const std::vector<TruthRow> truth = parseTruthRows(text.truth, "truth.tsv");
  for (const Sex sex : {Sex::mother, Sex::father}) {
    SCOPED_TRACE(sex == Sex::mother ? "mothers" : "fathers");
    const SibshipCounts c = scoreSibships(run.rows, truth, sex);
    ASSERT_GT(c.truePairs, 100);
    ASSERT_GT(c.inferredPairs, 0);
    EXPECT_GE(static_cast<double>(c.agreeing) / static_cast<double>(c.inferredPairs), 0.9);
    EXPECT_GE(static_cast<double>(c.agreeing) / static_cast<double>(c.truePairs), 0.7);
  }
  // Each rebuilt parent lists the offspring best.tsv labels with it, and nothing else.
  for (const UnsampledParent& p : run.families.parents) {
    ASSERT_GE(p.offspring.size(), 2u);
    const std::vector<int>& labels =
        p.sex == Sex::mother ? run.families.motherFamily : run.families.fatherFamily;
    for (const int o : p.offspring) EXPECT_EQ(labels[static_cast<std::size_t>(o) - 1], p.label);
    EXPECT_EQ(p.genotype.size(), 12u);
  }
}

TEST(Families, TheSameOnEveryThreadCount) {
  const CohortText text = hiddenCohort(32);
  const FamilyRun one = familiesOf(text, 1);
  const FamilyRun many = familiesOf(text, 7);
  EXPECT_EQ(bestTable(one.rows, Thresholds{}, nullptr, ""),
            bestTable(many.rows, Thresholds{}, nullptr, ""));
  EXPECT_EQ(unsampledTable(one.families.parents, 12), unsampledTable(many.families.parents, 12));
  EXPECT_GT(one.families.parents.size(), 0u);
}

// Few fathers, half of them unsampled, each with many offspring by many mothers: weighed with
// the father from the population, paternal half sibs look as alike as maternal ones. Each side
// read through the other side's families keeps the mothers' families to true maternal sibs, and
// full sibs of two unsampled parents come out as one family on both sides.
TEST(Families, BothSidesAtOnceKeepPaternalSibsOutOfTheMothersFamilies) {
  SimulationOptions o = cohortOptions(34, 40, 8, 600, 12);
  o.error = 0.01;
  o.unsampledMothers = 0.5;
  o.unsampledFathers = 0.5;
  const CohortText text = cohortText(o);
  const FamilyRun run = familiesOf(text, 3);
  const std::vector<TruthRow> truth = parseTruthRows(text.truth, "truth.tsv");
  std::int64_t pairs = 0;
  std::int64_t fathersOnly = 0;  // one inferred mother, truly another mother, one unsampled father
  std::int64_t fullTrue = 0;     // truly both parents the same two unsampled ones
  std::int64_t fullFound = 0;    // of those, in one family on both sides
  for (std::size_t i = 0; i < run.rows.size(); ++i) {
    for (std::size_t j = i + 1; j < run.rows.size(); ++j) {
      const BestRow& a = run.rows[i];
      const BestRow& b = run.rows[j];
      const TruthRow& ta = truth[static_cast<std::size_t>(a.offspring) - 1];
      const TruthRow& tb = truth[static_cast<std::size_t>(b.offspring) - 1];
      const bool sameMother =
          !a.words().motherFamily.empty() && a.words().motherFamily == b.words().motherFamily;
      const bool sameFather =
          !a.words().fatherFamily.empty() && a.words().fatherFamily == b.words().fatherFamily;
      const bool fatherShared = ta.unsampledFather != 0 && ta.unsampledFather == tb.unsampledFather;
      const bool motherShared = ta.unsampledMother != 0 && ta.unsampledMother == tb.unsampledMother;
      if (sameMother && a.mother == 0) {
        ++pairs;
        fathersOnly += fatherShared && !motherShared;
      }
      if (fatherShared && motherShared) {
        ++fullTrue;
        fullFound += sameMother && sameFather;
      }
    }
  }
  ASSERT_GT(pairs, 200);
  EXPECT_LE(static_cast<double>(fathersOnly) / static_cast<double>(pairs), 0.02)
      << fathersOnly << " of " << pairs;
  ASSERT_GT(fullTrue, 20) << fathersOnly << " of " << pairs;
  EXPECT_GE(static_cast<double>(fullFound) / static_cast<double>(fullTrue), 0.8)
      << fullFound << " of " << fullTrue;
}

// Candidates in full-sib families of 4: a sampled sib of an unsampled parent explains that
// parent's offspring one by one; weighed against the rebuilt parent, he takes fewer of them.
TEST(Families, TheJointPassTakesOffspringFromASampledSibOfTheMissingParent) {
  SimulationOptions o = cohortOptions(33, 60, 60, 600, 10);
  o.error = 0.01;
  o.sibs = 4;
  o.unsampledMothers = 0.25;
  o.unsampledFathers = 0.25;
  const CohortText text = cohortText(o);
  const std::unique_ptr<Data> parents = fromText(text.parents);
  const std::unique_ptr<Data> sons = fromText(text.sons);
  const Cohort cohort = makeCohort(*parents, *sons, MISSING_VALUE);
  Explanation e = explainCohort(*parents, cohort, ExplainOptions{}, std::nullopt, 2);
  const std::vector<Trio> truth = parseTruth(text.truth, "truth.tsv");
  const int alone = scoreBest(e.assignments, truth).wrong;
  const ParentageModel model(e.loci, e.estimate.parameters);
  const Families families = inferFamilies(cohort, model, e.assignments, FamilyOptions{}, 2);
  const int joint = scoreBest(e.assignments, truth).wrong;
  EXPECT_GT(families.reassigned, 0u);
  EXPECT_LT(joint, alone);
}

TEST(SibshipScore, CountsPairsOfOneUnsampledParent) {
  // Truly: offspring 1-3 of unsampled mother 1, 4-5 of unsampled mother 2, 6 of a sampled one.
  const std::vector<TruthRow> truth = parseTruthRows(
      "offspring\tmother\tfather\tunsampled_mother\tunsampled_father\n"
      "1\t0\t9\t1\t0\n2\t0\t9\t1\t0\n3\t0\t9\t1\t0\n4\t0\t9\t2\t0\n5\t0\t9\t2\t0\n6\t7\t9\t0\t0\n",
      "truth.tsv");
  // Inferred: M1 for 1, 2 and 4; M2 for 5 and 6; 3 named a sampled mother.
  std::vector<BestRow> picks(6);
  const char* families[] = {"M1", "M1", "7", "M1", "M2", "M2"};
  for (int i = 0; i < 6; ++i) {
    picks[static_cast<std::size_t>(i)].offspring = i + 1;
    picks[static_cast<std::size_t>(i)].editWords().motherFamily = families[i];
  }
  const SibshipCounts c = scoreSibships(picks, truth, Sex::mother);
  EXPECT_EQ(c.truePairs, 3 + 1);      // {1,2,3} and {4,5}
  EXPECT_EQ(c.inferredPairs, 3 + 1);  // {1,2,4} and {5,6}
  EXPECT_EQ(c.agreeing, 1);           // {1,2}
  EXPECT_EQ(scoreSibships(picks, truth, Sex::father).truePairs, 0);
}

TEST(TruthRows, ReadTheUnsampledParentsAndTheOlderThreeColumns) {
  const std::vector<TruthRow> full = parseTruthRows(
      "offspring\tmother\tfather\tunsampled_mother\tunsampled_father\n1\t0\t2001\t4\t0\n", "t");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0].unsampledMother, 4);
  EXPECT_EQ(full[0].father, 2001);
  const std::vector<TruthRow> older = parseTruthRows("offspring\tmother\tfather\n1\t0\t0\n", "t");
  ASSERT_EQ(older.size(), 1u);
  EXPECT_EQ(older[0].unsampledMother, 0);
  EXPECT_THROW(parseTruthRows("offspring\tmother\tfather\tunsampled_mother\tunsampled_father\n"
                              "1\t0\t0\t1\n",
                              "t"),
               InputError);
}

}  // namespace

namespace {

// --families on writes unsampled.tsv with the table and the family columns; off writes neither,
// and the rows are those of each offspring alone; bad values and a shard are refused.
TEST(BestFamilies, OnAddsTheColumnsAndUnsampledTsvOffKeepsTheTable) {
  ScopedTempDir dir;
  ASSERT_EQ(runTools(dir.path(), {"simulate", "--out", ".", "--seed", "4", "--offspring", "400",
                                  "--mothers", "30", "--fathers", "30", "--error", "0.01",
                                  "--unsampled-mothers", "0.3", "--unsampled-fathers", "0.3"})
                .status,
            0);
  ToolRun run = runTools(dir.path(), {"best", "--calibrate", "0", "--out", "off.tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists("unsampled.tsv"));
  EXPECT_EQ(readFile("off.tsv").find("mother_family"), std::string::npos);
  run = runTools(dir.path(), {"best", "--calibrate", "0", "--families", "on"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("unsampled mothers of"), std::string::npos) << run.err;
  const std::string unsampled = readFile("unsampled.tsv");
  EXPECT_EQ(unsampled.rfind("parent\tsex\toffspring\tlocus_1\tlocus_1_posterior\t", 0), 0u);
  EXPECT_NE(unsampled.find("\nM1\tmother\t"), std::string::npos);
  EXPECT_NE(unsampled.find("\nF1\tfather\t"), std::string::npos);
  const std::string table = readFile("best.tsv");
  EXPECT_NE(table.find("\tmother_family\tfather_family\n"), std::string::npos);
  EXPECT_NE(table.find("\tM1\t"), std::string::npos);

  const struct {
    const char* label;
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {"not on or off", {"best", "--families", "yes"}, "--families must be on or off, not 'yes'"},
      {"with a shard",
       {"best", "--families", "on", "--shard", "1/2"},
       "merge the shards, then run best --families on without --shard, with --parameters"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    const ToolRun r = runTools(dir.path(), c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }

  // The refusal's way round: merged shards' account, given to a whole run, finds the families
  // with the shards' estimates, as a shard's own account would.
  for (const char* k : {"1", "2"}) {
    const std::string out = std::string("shard-") + k + ".tsv";
    ASSERT_EQ(runTools(dir.path(),
                       {"best", "--calibrate", "0", "--shard", std::string(k) + "/2", "--out", out})
                  .status,
              0);
  }
  ASSERT_EQ(
      runTools(dir.path(), {"merge", "shard-1.tsv", "shard-2.tsv", "--out", "merged.tsv"}).status,
      0);
  run = runTools(dir.path(),
                 {"best", "--families", "on", "--parameters", "merged.log", "--out", "joined.tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = runTools(dir.path(), {"best", "--families", "on", "--parameters", "shard-1.log", "--out",
                              "direct.tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(readFile("joined.tsv").find("\tM1\t"), std::string::npos);
  EXPECT_EQ(readFile("joined.tsv"), readFile("direct.tsv"));
}

}  // namespace
