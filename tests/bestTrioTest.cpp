// The trios best scores are the trios parentage lists, and the best of them is chosen by lod.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/trioSearch.h"
#include "formats/reports.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/trios.h"
#include "simulate/simulation.h"
#include "stats/bestTrio.h"
#include "support.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

// Two tables read, classified and searched at one radius, as best does.
struct Searched {
  std::unique_ptr<Data> parents;
  std::unique_ptr<Data> sons;
  Cohort cohort;
  Classification classes;
  Trios trios;

  Searched(std::unique_ptr<Data> p, std::unique_ptr<Data> s, int radius, unsigned threads)
      : parents(std::move(p)), sons(std::move(s)) {
    cohort = makeCohort(*parents, *sons);
    classes = classifyCohort(cohort, radius, threads);
    trios = findTrios(cohort, classes, threads);
  }
  Likelihood model() const { return tableModel(parents->rows, sons->rows, cohort.nLoci, {}); }
};

std::unique_ptr<Data> fromText(const std::string& text) {
  std::istringstream in(text);
  return std::make_unique<Data>(in, MISSING_VALUE, "#");
}

std::unique_ptr<Data> fromFile(const fs::path& path) {
  return std::make_unique<Data>(path.string(), MISSING_VALUE, "#");
}

class BestTrio : public MissingCodeTest {};

TEST_F(BestTrio, BestIsTheHighestLodAmongTheTriosOfFamOut) {
  for (const int radius : {0, 2, 4}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    ScopedTempDir dir;
    SimulationOptions options;
    options.seed = 7 + static_cast<std::uint64_t>(radius);
    options.loci = 8;
    options.allelesMin = 6;
    options.allelesMax = 12;
    options.mothers = 40;
    options.fathers = 40;
    options.offspring = 300;
    options.error = 0.02;
    options.missing = 0.03;
    options.unsampledMothers = 0.1;
    options.unsampledFathers = 0.1;
    writeSimulation(options, dir.path());
    ASSERT_EQ(runBinary(dir.path(), std::to_string(radius) + "\n").status, 0);
    std::map<int, std::vector<std::pair<int, int>>> listed;
    for (const FamilyTrio& t : readFamilyReport(dir.path() / "Fam.out").trios) {
      listed[t.offspring].emplace_back(t.mother, t.father);
    }

    const Searched run(fromFile(dir.path() / "parents.PAR"), fromFile(dir.path() / "sons.PRO"),
                       radius, 3);
    const Likelihood model = run.model();
    const std::vector<BestAssignment> best =
        bestAssignments(run.cohort, run.classes, run.trios, model, 3);
    ASSERT_EQ(best.size(), 300u);
    // Ids to genotypes, to score Fam.out's trios independently of the search.
    std::map<int, Punto> genotypes;
    for (const Progenitor& p : run.cohort.parents) genotypes[p.id] = p.genotype();
    std::size_t withSeveral = 0;
    for (const BestAssignment& b : best) {
      SCOPED_TRACE("offspring " + std::to_string(b.offspring));
      const std::vector<std::pair<int, int>>& trios = listed[b.offspring];
      EXPECT_EQ(b.trios, trios.size());
      withSeveral += trios.size() > 1;
      if (trios.empty()) {
        EXPECT_TRUE(b.mother == 0 || b.father == 0);
        continue;
      }
      Punto son;
      run.cohort.sonGenotype(static_cast<std::size_t>(b.offspring - 1), son);
      const Likelihood::Offspring prepared = model.prepare(son);
      ASSERT_TRUE(b.score);
      bool found = false;
      double runnerUp = -1e300;
      bool passedBest = false;
      for (const auto& [mother, father] : trios) {
        const double lod = model.trio(prepared, genotypes[mother], genotypes[father]).lod;
        EXPECT_LE(lod, b.score->lod);
        if (!passedBest && mother == b.mother && father == b.father) {
          found = true;
          passedBest = true;
          EXPECT_DOUBLE_EQ(lod, b.score->lod);
        } else {
          runnerUp = std::max(runnerUp, lod);
        }
      }
      EXPECT_TRUE(found);
      if (trios.size() > 1) {
        ASSERT_TRUE(b.delta);
        EXPECT_NEAR(*b.delta, b.score->lod - runnerUp, 1e-9);
      } else {
        EXPECT_FALSE(b.delta);
      }
    }
    EXPECT_GT(withSeveral, 0u);
    // The threads change nothing.
    const std::vector<BestAssignment> alone =
        bestAssignments(run.cohort, run.classes, run.trios, model, 1);
    for (std::size_t i = 0; i < best.size(); ++i) {
      EXPECT_EQ(alone[i].mother, best[i].mother);
      EXPECT_EQ(alone[i].father, best[i].father);
      EXPECT_EQ(alone[i].offsets, best[i].offsets);
    }
  }
}

TEST_F(BestTrio, WithoutATrioTheBestSingleCandidateStands) {
  // Radius 0. Offspring 1 has two mothers and no father; 2 has a mother and a father of one
  // genotype, both lacking its 132, so no trio and equal pair lods; 3 has nobody.
  const std::string parents =
      "100 104 110 110 5\n100 102 110 112 6\n130 130 150 152 7\n"
      "130 130 150 152 2001\n";
  const std::string sons = "100 102 110 112\n130 132 150 152\n170 172 170 172\n";
  const Searched run(fromText(parents), fromText(sons), 0, 1);
  const Likelihood model = run.model();
  const std::vector<BestAssignment> best =
      bestAssignments(run.cohort, run.classes, run.trios, model, 1);
  ASSERT_EQ(best.size(), 3u);

  const Likelihood::Offspring one = model.prepare(punto({100, 102, 110, 112}));
  EXPECT_EQ(best[0].mother, 6);
  EXPECT_EQ(best[0].father, 0);
  EXPECT_EQ(best[0].trios, 0u);
  ASSERT_TRUE(best[0].score && best[0].delta);
  const double six = model.pair(one, punto({100, 102, 110, 112})).lod;
  const double five = model.pair(one, punto({100, 104, 110, 110})).lod;
  EXPECT_DOUBLE_EQ(best[0].score->lod, six);
  EXPECT_DOUBLE_EQ(*best[0].delta, six - five);
  EXPECT_EQ(best[0].offsets, (std::vector<int>{0, 0}));

  // On a tie the first in parents-row order, the mother, stands.
  EXPECT_EQ(best[1].trios, 0u);
  EXPECT_EQ(best[1].mother, 7);
  EXPECT_EQ(best[1].father, 0);
  ASSERT_TRUE(best[1].delta);
  EXPECT_EQ(*best[1].delta, 0);
  // A single parent explains one allele of each locus; the other comes from the population.
  EXPECT_EQ(best[1].offsets, (std::vector<int>{0, 0}));

  EXPECT_EQ(best[2].mother, 0);
  EXPECT_EQ(best[2].father, 0);
  EXPECT_FALSE(best[2].score);
  EXPECT_FALSE(best[2].delta);
  EXPECT_TRUE(best[2].offsets.empty());
}

TEST_F(BestTrio, EqualLodsKeepTheFirstTrioAndADeltaOfZero) {
  // Two fathers with the same genotype: the first in Fam.out order is best, the runner-up equal.
  const Searched run(fromText("100 100 3\n102 102 2004\n102 102 2005\n"), fromText("100 102\n"), 0,
                     1);
  const std::vector<BestAssignment> best =
      bestAssignments(run.cohort, run.classes, run.trios, run.model(), 1);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].father, 2004);
  EXPECT_EQ(best[0].trios, 2u);
  ASSERT_TRUE(best[0].delta);
  EXPECT_EQ(*best[0].delta, 0);
  EXPECT_EQ(best[0].margin(), 0);
}

}  // namespace
