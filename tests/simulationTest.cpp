#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assign/classify.h"
#include "assign/compatibility.h"
#include "assign/matings.h"
#include "formats/truth.h"
#include "input/data.h"
#include "model/family.h"
#include "model/genotype.h"
#include "simulate/allelePool.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "simulate/simulationCheck.h"
#include "support.h"

namespace {

using support::readFile;
using support::table;

SimulationOptions cohortOptions() {
  SimulationOptions o;
  o.seed = 77;
  o.loci = 8;
  o.mothers = 30;
  o.fathers = 25;
  o.offspring = 400;
  return o;
}

std::vector<Trio> truthOf(const std::string& tsv) { return parseTruth(tsv, "truth.tsv"); }

// A change of these bytes changes every benchmark and example table: it must be on purpose.
TEST(Simulation, SeedFixesTheBytesOnEveryPlatform) {
  SimulationOptions o;
  o.seed = 5;
  o.loci = 2;
  o.mothers = 2;
  o.fathers = 2;
  o.offspring = 3;
  o.error = 0.2;
  o.missing = 0.2;
  const CohortText t = simulateText(o, "made here");
  EXPECT_EQ(t.parents,
            "# made here\n"
            "142 142 216 188 1\n"
            "146 146 206 206 2\n"
            "142 152 192 192 2000\n"
            "132 134 206 206 2001\n");
  EXPECT_EQ(t.sons,
            "# made here\n"
            "-99 -99 218 192\n"
            "142 146 192 208\n"
            "146 132 206 206\n");
  EXPECT_EQ(t.truth,
            "offspring\tmother\tfather\tunsampled_mother\tunsampled_father\n"
            "1\t1\t2000\t0\t0\n2\t2\t2000\t0\t0\n3\t2\t2001\t0\t0\n");
}

TEST(Simulation, SameOptionsSameBytesInMemoryAndOnDisk) {
  SimulationOptions o = cohortOptions();
  o.error = 0.02;
  o.missing = 0.03;
  o.pairs = 12;
  o.unsampledFathers = 0.25;
  const CohortText first = simulateText(o, "x");
  EXPECT_EQ(simulateText(o, "x").sons, first.sons);
  support::ScopedTempDir dir;
  ASSERT_EQ(support::textOf(writeSimulation(o, dir.path() / "out", "x")), "");
  EXPECT_EQ(readFile(dir.path() / "out/parents.PAR"), first.parents);
  EXPECT_EQ(readFile(dir.path() / "out/sons.PRO"), first.sons);
  EXPECT_EQ(readFile(dir.path() / "out/truth.tsv"), first.truth);
  o.seed += 1;
  EXPECT_NE(simulateText(o, "x").sons, first.sons);
}

class SimulatedTruth : public support::MissingCodeTest {};

// Without typing errors, and with missing loci that explain anything, every offspring whose two
// parents are sampled has its true trio among the program's trios at radius 0.
TEST_F(SimulatedTruth, TrueTrioIsFoundAtRadiusZeroWithoutErrors) {
  SimulationOptions o = cohortOptions();
  o.missing = 0.05;
  o.unsampledMothers = 0.1;
  o.unsampledFathers = 0.2;
  const CohortText t = simulateText(o);
  const std::vector<Trio> truth = truthOf(t.truth);
  ASSERT_EQ(truth.size(), 400u);

  Data parents = table(t.parents);
  Data sons = table(t.sons);
  std::set<int> listed;
  for (const std::vector<int>& row : parents.rows) listed.insert(row.back());
  std::vector<Son> sonList;
  fillSpheres(parents, sons, sonList, 0);
  std::vector<Family> families;
  matings(std::move(sonList), families);
  std::set<std::tuple<int, int, int>> trios;
  for (const Family& f : families) trios.insert({f.son.id, f.mother.id, f.father.id});

  int hiddenMothers = 0;
  int hiddenFathers = 0;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const Trio& p = truth[i];
    hiddenMothers += p.mother == 0;
    hiddenFathers += p.father == 0;
    EXPECT_TRUE(p.mother == 0 || listed.count(p.mother)) << "offspring " << i + 1;
    EXPECT_TRUE(p.father == 0 || listed.count(p.father)) << "offspring " << i + 1;
    if (p.mother == 0 || p.father == 0) continue;
    EXPECT_TRUE(trios.count({static_cast<int>(i) + 1, p.mother, p.father}))
        << "offspring " << i + 1;
  }
  // The shares are exact, and nothing in parents.PAR stands for an unsampled parent.
  EXPECT_EQ(hiddenMothers, 40);
  EXPECT_EQ(hiddenFathers, 80);
  EXPECT_EQ(listed.size(), 55u);
}

// A typing error moves an allele by `shift` steps in a parent or in the offspring, so a radius of
// twice that covers every true trio.
TEST_F(SimulatedTruth, TrueTriosStayCompatibleAtTheRadiusCoveringTheShifts) {
  for (const ParentSource source :
       {ParentSource::synthetic, ParentSource::like, ParentSource::reuse}) {
    SCOPED_TRACE(static_cast<int>(source));
    SimulationOptions base = cohortOptions();
    const CohortText original = simulateText(base);
    ParentTable user = parentTableOf(table(original.parents).rows);
    SimulationOptions o = cohortOptions();
    o.source = source;
    o.table = &user;
    o.error = 0.03;
    o.shift = 2;
    o.missing = 0.02;
    const CohortText t = simulateText(o);
    const std::vector<Trio> truth = truthOf(t.truth);
    Data parents = table(t.parents);
    Data sons = table(t.sons);
    if (source == ParentSource::reuse) {
      EXPECT_EQ(parents.rows, table(original.parents).rows);
    }
    const int loci = static_cast<int>(sons.rows.front().size() / 2);
    parents.nLoci = loci;
    sons.nLoci = loci;
    std::map<int, Progenitor> byId;
    for (std::size_t j = 0; j < parents.rows.size(); ++j) {
      const Progenitor p = parents.generateParent(static_cast<int>(j));
      byId[p.id] = p;
    }
    int shifted = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
      Son son = sons.generateSon(static_cast<int>(i));
      const int cover = 2 * o.shift * 2;  // both ends moved, ladder step 2
      son.sphere.radius = Par{cover, cover};
      ASSERT_TRUE(byId.count(truth[i].mother) && byId.count(truth[i].father));
      EXPECT_TRUE(checkCompatibility(son, byId[truth[i].mother], byId[truth[i].father]))
          << "offspring " << i + 1;
      son.sphere.radius = Par{0, 0};
      shifted += !checkCompatibility(son, byId[truth[i].mother], byId[truth[i].father]);
    }
    // The errors must be there for the test to say anything.
    EXPECT_GT(shifted, 20);
  }
}

TEST(Simulation, ProblemsNameTheOption) {
  struct Case {
    const char* label;
    void (*change)(SimulationOptions&);
    const char* option;
    const char* message;
  };
  const Case cases[] = {
      {"no offspring", [](SimulationOptions& o) { o.offspring = 0; }, "--offspring", "--offspring"},
      {"mother ids reach 2000", [](SimulationOptions& o) { o.mothers = 2000; }, "--mothers",
       "--mothers"},
      {"no fathers", [](SimulationOptions& o) { o.fathers = 0; }, "--mothers",
       "--mothers and --fathers"},
      {"negative fathers", [](SimulationOptions& o) { o.fathers = -3; }, "--fathers", "--fathers"},
      {"share above one", [](SimulationOptions& o) { o.error = 1.5; }, "--error", "--error"},
      {"gross share above one", [](SimulationOptions& o) { o.gross = 2; }, "--gross", "--gross"},
      {"negative share", [](SimulationOptions& o) { o.unsampledMothers = -0.1; },
       "--unsampled-mothers", "--unsampled-mothers"},
      {"allele range reversed",
       [](SimulationOptions& o) {
         o.allelesMin = 9;
         o.allelesMax = 3;
       },
       "--alleles", "--alleles"},
      {"no shift", [](SimulationOptions& o) { o.shift = 0; }, "--shift", "--shift"},
      // Limits that keep alleles in range and memory bounded instead of overflowing or hanging.
      {"alleles past any locus", [](SimulationOptions& o) { o.allelesMax = 2000000000; },
       "--alleles", "--alleles"},
      {"loci past any panel", [](SimulationOptions& o) { o.loci = 2000000000; }, "--loci",
       "--loci"},
      {"pairs past memory", [](SimulationOptions& o) { o.pairs = 2000000000; }, "--pairs",
       "--pairs"},
      {"step past the int range", [](SimulationOptions& o) { o.step = 1000000000; }, "--alleles",
       "--alleles, --step and --shift"},
      {"shift past the int range", [](SimulationOptions& o) { o.shift = 2000000000; }, "--alleles",
       "--alleles, --step and --shift"},
      {"parents past memory",
       [](SimulationOptions& o) {
         o.fathers = 1000000;
         o.loci = 100;
       },
       "--mothers", "--mothers, --fathers, --loci"},
      {"unsampled share a hair below one",
       [](SimulationOptions& o) { o.unsampledFathers = 1 - 1e-16; }, "--mothers",
       "--mothers, --fathers, --loci"},
      {"a null of frequency 1",
       [](SimulationOptions& o) {
         o.nulls = {0.1, 1};
       },
       "--null", "--null must"},
      {"no family", [](SimulationOptions& o) { o.sibs = 0; }, "--sibs",
       "--sibs must be at least 1"},
      {"more null loci than loci", [](SimulationOptions& o) { o.nulls.assign(9, 0.1); },
       "--null-loci", "--null-loci must be at most the loci, 8"},
  };
  EXPECT_FALSE(simulationProblem(cohortOptions()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SimulationOptions o = cohortOptions();
    c.change(o);
    const std::optional<Problem> problem = simulationProblem(o);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->option, c.option);
    EXPECT_EQ(problem->text.rfind(c.message, 0), 0u) << problem->text;
  }
}

TEST(Simulation, UserTablesAreCheckedBeforeUse) {
  const auto problemOf = [](const std::vector<std::vector<int>>& rows) {
    return support::textOf(parentTableProblem(rows));
  };
  EXPECT_EQ(problemOf({{120, 122, 1}, {120, 124, 2000}}), "");
  EXPECT_NE(problemOf({}), "");
  EXPECT_NE(problemOf({{120, 122}}), "");
  EXPECT_NE(problemOf({{120, 122, 1}, {120, 2000}}), "");
  EXPECT_NE(problemOf({{120, 122, 2000}, {120, 124, 1}}), "");
  // A negative identifier, as the reader stores it, names no one: the program rejects it too.
  EXPECT_EQ(problemOf({{120, 122, 1}, {120, 124, INVALID_ALLELE}}),
            "row 2 of the parents table has a negative identifier");
  // As in the program, values past the first row's identifier are not read.
  EXPECT_EQ(problemOf({{120, 122, 1}, {120, 124, 2000, 7, 9}}), "");
  EXPECT_EQ(parentTableOf({{120, 122, 1}, {120, 124, 2000, 7, 9}}).rows.back(),
            (std::vector<int>{120, 124, 2000}));
  // A locus missing in every parent gives nothing to draw from.
  ParentTable blank = parentTableOf({{-99, -99, 120, 122, 1}, {-99, -99, 124, 126, 2000}});
  SimulationOptions o = cohortOptions();
  o.source = ParentSource::like;
  o.table = &blank;
  // A fault of the table, not of an option.
  ASSERT_TRUE(simulationProblem(o));
  EXPECT_EQ(simulationProblem(o)->option, "");
  EXPECT_NE(simulationProblem(o)->text.find("locus 1"), std::string::npos);
  // Shifted up, the table's largest allele must stay an int.
  ParentTable high = parentTableOf({{2147483000, 2147483002, 1}, {2147483000, 2147483000, 2000}});
  o.table = &high;
  EXPECT_FALSE(simulationProblem(o));
  o.shift = 400;
  ASSERT_TRUE(simulationProblem(o));
  EXPECT_EQ(simulationProblem(o)->option, "--shift");
}

// The estimate that simulate holds against the free space: never below the bytes written, and
// not far above them.
TEST(Simulation, TheSizeEstimateIsCloseAboveTheBytesWritten) {
  ParentTable real = parentTableOf({{152, 160, 210, 214, 1},
                                    {150, -99, 212, 216, 2},
                                    {154, 156, 210, 212, 2000},
                                    {146, 150, 214, 218, 2001},
                                    {160, 164, 220, 224, 2002}});
  struct Case {
    const char* label;
    SimulationOptions options;
  };
  std::vector<Case> cases = {{"synthetic", cohortOptions()}};
  SimulationOptions many = cohortOptions();
  many.offspring = 20000;
  many.loci = 20;
  many.error = 0.05;
  many.missing = 0.1;
  cases.push_back({"many offspring, errors and missing loci", many});
  SimulationOptions like = cohortOptions();
  like.source = ParentSource::like;
  like.table = &real;
  cases.push_back({"like a table", like});
  SimulationOptions reuse = like;
  reuse.source = ParentSource::reuse;
  reuse.mothers = 0;
  reuse.fathers = 0;
  cases.push_back({"a table's own parents", reuse});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(simulationProblem(c.options));
    const CohortText text = simulateText(c.options, "made by a test");
    const double written =
        static_cast<double>(text.parents.size() + text.sons.size() + text.truth.size());
    const auto estimate = static_cast<double>(simulationBytes(c.options, "made by a test"));
    EXPECT_GE(estimate, written);
    EXPECT_LE(estimate, 1.3 * written);
  }
}

}  // namespace

// At the first locus a null of frequency 0.3: double nulls (0.09) are missing, carriers read as
// homozygotes, so apparent homozygotes rise from sum p_i^2 to sum p_i^2 + 2 r (1 - r) of the
// typed; the second locus shows neither.
TEST(Simulation, NullAllelesHideAsHomozygotesAndMissingGenotypes) {
  SimulationOptions o = cohortOptions();
  o.mothers = 500;
  o.fathers = 500;
  o.offspring = 4000;
  o.nulls = {0.3};
  const CohortText text = simulateText(o);
  Data sons = table(text.sons);
  double missing[2] = {0, 0};
  double homozygous[2] = {0, 0};
  for (const std::vector<int>& row : sons.rows) {
    for (std::size_t k = 0; k < 2; ++k) {
      if (row[2 * k] == MISSING_VALUE) {
        EXPECT_EQ(row[2 * k + 1], MISSING_VALUE);
        ++missing[k];
      } else {
        homozygous[k] += row[2 * k] == row[2 * k + 1];
      }
    }
  }
  const auto n = static_cast<double>(sons.rows.size());
  EXPECT_NEAR(missing[0] / n, 0.09, 0.015);
  EXPECT_EQ(missing[1], 0);
  // Without nulls, 8 to 20 alleles leave at most about a fifth homozygous.
  EXPECT_LT(homozygous[1] / n, 0.2);
  EXPECT_GT(homozygous[0] / (n - missing[0]), homozygous[1] / n + 0.35);
}

// A gross error reads another allele of the pool, where a shift can leave it (past either end, or
// into a gap of the ladder); the counts give the realised rate either way.
TEST(Simulation, GrossErrorsReadAnotherAlleleOfThePool) {
  for (const double gross : {0.0, 1.0}) {
    SCOPED_TRACE("gross " + std::to_string(gross));
    SimulationOptions o = cohortOptions();
    o.offspring = 2000;
    o.error = 0.2;
    o.gross = gross;
    o.missing = 0;
    const CohortText text = simulateText(o);
    const std::vector<AllelePool> pools = simulationPools(o);
    std::size_t outside = 0;
    for (const Data& data : {table(text.parents), table(text.sons)}) {
      for (const std::vector<int>& row : data.rows) {
        for (std::size_t c = 0; c < 2 * pools.size(); ++c) {
          const std::vector<int>& values = pools[c / 2].values;
          outside += std::find(values.begin(), values.end(), row[c]) == values.end();
        }
      }
    }
    if (gross == 1) {
      EXPECT_EQ(outside, 0u);
    } else {
      EXPECT_GT(outside, 100u);
    }
    ASSERT_GT(text.typing.reads, 0u);
    EXPECT_NEAR(static_cast<double>(text.typing.misreads) / static_cast<double>(text.typing.reads),
                0.2, 0.01);
  }
}

TEST(Simulation, SibsShareAllelesWithinTheirFamilyOnly) {
  SimulationOptions o = cohortOptions();
  o.mothers = 200;
  o.fathers = 200;
  o.offspring = 10;
  o.loci = 12;
  o.error = 0;
  o.missing = 0;
  o.sibs = 4;
  Data parents = table(simulateText(o).parents);
  // Alleles two parents share, summed over loci: full sibs share one in expectation at every
  // locus, unrelated candidates far fewer.
  const auto shared = [&](std::size_t a, std::size_t b) {
    int count = 0;
    for (std::size_t k = 0; k < 12; ++k) {
      const int x[2] = {parents.rows[a][2 * k], parents.rows[a][2 * k + 1]};
      const int y[2] = {parents.rows[b][2 * k], parents.rows[b][2 * k + 1]};
      count += (x[0] == y[0] || x[0] == y[1]) + (x[1] == y[0] || x[1] == y[1]);
    }
    return count;
  };
  double within = 0;
  double between = 0;
  int pairs = 0;
  for (std::size_t family = 0; family < 100; ++family) {
    const std::size_t first = 4 * family;  // mothers, then fathers, both in families of 4
    within += shared(first, first + 1) + shared(first + 2, first + 3);
    between += shared(first + 3, (first + 4) % 400) + shared(first, (first + 9) % 400);
    pairs += 2;
  }
  EXPECT_GT(within / pairs, 2 * between / pairs);
  EXPECT_GT(within / pairs, 12);
}
