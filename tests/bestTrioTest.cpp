// The trios best scores are the trios parentage lists, and the best of them is chosen by lod.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/bestTrio.h"
#include "analysis/reports.h"
#include "analysis/simulation.h"
#include "assign/classify.h"
#include "input/data.h"
#include "model/family.h"
#include "model/individuo.h"
#include "support.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

struct Tables {
  std::unique_ptr<Data> parents;
  std::unique_ptr<Data> sons;
  std::vector<Son> sonList;
};

Tables classified(const fs::path& dir, int radius) {
  Tables t;
  t.parents = std::make_unique<Data>((dir / "parents.PAR").string(), MISSING_VALUE, "#");
  t.sons = std::make_unique<Data>((dir / "sons.PRO").string(), MISSING_VALUE, "#");
  fillSpheres(*t.parents, *t.sons, t.sonList, radius);
  return t;
}

class BestTrio : public MissingCodeTest {};

TEST_F(BestTrio, ScoresExactlyTheTriosOfFamOut) {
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
    const FamilyReport report = readFamilyReport(dir.path() / "Fam.out");

    const Tables tables = classified(dir.path(), radius);
    const Likelihood model = tableModel(tables.parents->rows, tables.sons->rows,
                                        static_cast<std::size_t>(tables.sons->nLoci), {});
    std::vector<std::pair<int, int>> listed;
    for (const Trio& t : report.trios) listed.emplace_back(t.mother, t.father);
    std::vector<std::pair<int, int>> searched;
    std::size_t next = 0;
    std::size_t withSeveral = 0;
    for (const Son& son : tables.sonList) {
      const std::vector<Family> trios = compatibleTrios(son);
      for (const Family& f : trios) searched.emplace_back(f.mother.id, f.father.id);
      const BestAssignment best = bestAssignment(son, model);
      EXPECT_EQ(best.trios, trios.size());
      withSeveral += trios.size() > 1;
      if (trios.empty()) continue;
      // The best is one of the offspring's own trios, and no trio of it scores higher.
      bool found = false;
      for (std::size_t i = 0; i < trios.size(); ++i, ++next) {
        ASSERT_LT(next, report.trios.size());
        EXPECT_EQ(report.trios[next].offspring, son.id);
        found = found || (trios[i].mother.id == best.mother && trios[i].father.id == best.father);
        const LodScore s = model.trio(model.prepare(son.genotype()), trios[i].mother.genotype(),
                                      trios[i].father.genotype());
        EXPECT_LE(s.lod, best.score->lod);
      }
      EXPECT_TRUE(found) << "offspring " << son.id;
    }
    EXPECT_EQ(searched, listed);
    EXPECT_GT(withSeveral, 0u);
  }
}

TEST_F(BestTrio, FallsBackToTheBestSingleCandidate) {
  // Offspring 1 has two mothers and no father; 2 has a mother and a father that fit no trio
  // together; 3 has nobody within the radius.
  const Likelihood model(std::vector<LocusAlleles>(2,
                                                   [] {
                                                     LocusAlleles l;
                                                     l.alleles = {100, 102, 104, 110, 112,
                                                                  120, 122, 140, 142};
                                                     l.frequency.assign(l.alleles.size(), 1.0 / 9);
                                                     l.unseen = 0.01;
                                                     l.step = 2;
                                                     return l;
                                                   }()),
                         ErrorModel{});
  Son one = son(1, {100, 102, 110, 112});
  one.mIncluded = {parent(5, {100, 104, 110, 110}), parent(6, {100, 102, 110, 112})};
  Son two = son(2, {100, 102, 110, 112});
  two.mIncluded = {parent(5, {100, 104, 110, 110})};
  two.pIncluded = {parent(2001, {104, 104, 120, 122})};
  const Son three = son(3, {140, 142, 140, 142});

  const BestAssignment a = bestAssignment(one, model);
  EXPECT_EQ(a.mother, 6);
  EXPECT_EQ(a.father, 0);
  EXPECT_EQ(a.trios, 0u);
  ASSERT_TRUE(a.score && a.delta);
  const Likelihood::Offspring prepared = model.prepare(one.genotype());
  EXPECT_DOUBLE_EQ(a.score->lod, model.pair(prepared, one.mIncluded[1].genotype()).lod);
  EXPECT_DOUBLE_EQ(*a.delta, a.score->lod - model.pair(prepared, one.mIncluded[0].genotype()).lod);
  EXPECT_EQ(a.offsets, (std::vector<int>{0, 0}));

  const BestAssignment b = bestAssignment(two, model);
  EXPECT_EQ(b.mother, 5);
  EXPECT_EQ(b.father, 0);
  EXPECT_EQ(b.trios, 0u);

  const BestAssignment c = bestAssignment(three, model);
  EXPECT_EQ(c.mother, 0);
  EXPECT_EQ(c.father, 0);
  EXPECT_FALSE(c.score);
  EXPECT_FALSE(c.delta);
  EXPECT_TRUE(c.offsets.empty());
}

TEST_F(BestTrio, EqualLodsKeepTheFirstTrioAndADeltaOfZero) {
  // Two fathers with the same genotype: the first in rank order is best, the runner-up equal.
  std::vector<LocusAlleles> loci(1);
  loci[0].alleles = {100, 102};
  loci[0].frequency = {0.5, 0.5};
  const Likelihood model(loci, ErrorModel{});
  Son s = son(1, {100, 102}, 0);
  s.mIncluded = {parent(3, {100, 100})};
  s.pIncluded = {parent(2004, {102, 102}), parent(2005, {102, 102})};
  const BestAssignment best = bestAssignment(s, model);
  EXPECT_EQ(best.father, 2004);
  EXPECT_EQ(best.trios, 2u);
  ASSERT_TRUE(best.delta);
  EXPECT_EQ(*best.delta, 0);
  EXPECT_EQ(best.margin(), 0);
}

}  // namespace
