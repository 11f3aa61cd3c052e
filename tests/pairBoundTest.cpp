// The bound best's search prunes pairs with, lod(M, F) <= single(M) + beta(F), against the model
// locus by locus; and the bar it derives, against the most the pairs under it could weigh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assign/cohort.h"
#include "input/data.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "stats/bestTrio.h"
#include "stats/locusTables.h"
#include "stats/pairBound.h"
#include "support.h"

using namespace support;

namespace {

class PairBound : public MissingCodeTest {};

// Also where both parents are one-sided to the same allele of a heterozygous offspring: the pair
// lies at least 10^-L below either bound, L the lower of their levels.
TEST_F(PairBound, HoldsAtEveryLocusAndIsReachedWhereTheOffspringIsHomozygous) {
  struct Case {
    const char* label;
    SimulationOptions options;
    ModelParameters parameters;
  };
  Case plain{"misreads and missing loci", cohortOptions(61, 15, 15, 60, 6), {}};
  plain.options.missing = 0.1;
  Case nulls{"null alleles", cohortOptions(62, 15, 15, 60, 6), {}};
  nulls.options.nulls = {0.2, 0.3, 0.1};
  nulls.parameters.nulls = {0.2, 0.3, 0.1};
  for (const Case& c : {plain, nulls}) {
    SCOPED_TRACE(c.label);
    const CohortText text = cohortText(c.options);
    std::istringstream parentsIn(text.parents);
    std::istringstream sonsIn(text.sons);
    const Data parents(parentsIn, MISSING_VALUE, "#");
    const Data sons(sonsIn, MISSING_VALUE, "#");
    const Cohort cohort = makeCohort(parents, sons, MISSING_VALUE);
    const ParentageModel model(tableLoci(parents.rows, sons.rows, cohort.nLoci, {}), c.parameters);
    const LocusTables tables(cohort, model);
    double worstExcess = -1;  // of ln L_k(M, F) / L_k(0, 0) over the bound, at worst
    double worstGap = 0;      // between the two where the bound should be reached
    std::size_t reached = 0;
    double worstSided = -INFINITY;  // of ln L_k over the bound less the one-sided levels
    std::size_t sided = 0;          // pairs one-sided to the same allele
    Punto genotype;
    std::vector<LocusCell> cells;
    std::vector<LocusShares> shares;
    for (std::size_t i = 0; i < cohort.sonCount(); ++i) {
      cohort.sonGenotype(i, genotype);
      const IndexedGenotype son = model.indexed(genotype);
      for (std::size_t k = 0; k < cohort.nLoci; ++k) {
        const int o1 = son[2 * k];
        const int o2 = son[2 * k + 1];
        if (o1 == UNTYPED) continue;
        const auto [row, shareRow] = tables.row(k, o1, o2, cells, shares);
        for (std::size_t m = 0; m < cohort.mothers; ++m) {
          const std::int16_t* mother = tables.genotype(m).data() + 2 * k;
          const LocusCell& cm = row[tables.kind(m, k)];
          EXPECT_NEAR(cm.single, std::log(model.locusRatio(k, o1, o2, mother, nullptr)), 1e-9);
          for (std::size_t f = cohort.mothers; f < tables.parents(); ++f) {
            const std::int16_t* father = tables.genotype(f).data() + 2 * k;
            const LocusCell& cf = row[tables.kind(f, k)];
            const double lod = std::log(model.locusRatio(k, o1, o2, mother, father));
            const double bound = std::min(cm.single + cf.beta, cm.beta + cf.single);
            worstExcess = std::max(worstExcess, lod - bound);
            const int sm = shareRow[tables.kind(m, k)].side;
            const int sf = shareRow[tables.kind(f, k)].side;
            if (sm * sf > 0) {
              const int level = std::min(std::abs(sm), std::abs(sf));
              worstSided = std::max(worstSided, lod - (bound + level * std::log(0.1)));
              ++sided;
            }
            // A homozygote without a null, or an untyped father: L_k(M, F) = L_k(M, 0) x_F.
            if ((o1 == o2 && model.nullFrequency(k) == 0) || father[0] == UNTYPED) {
              worstGap = std::max(worstGap, std::fabs(lod - (cm.single + cf.beta)));
              ++reached;
            }
          }
        }
      }
    }
    EXPECT_LE(worstExcess, 1e-9);
    EXPECT_LE(worstGap, 1e-9);
    EXPECT_GT(reached, 0u);
    EXPECT_LE(worstSided, 1e-9);
    EXPECT_GT(sided, 0u);
  }
}

// One offspring's parent rows as the bar sees them: single lods and betas, mothers first.
struct Rows {
  std::vector<double> singles;
  std::vector<double> betas;
  std::size_t mothers = 0;
  double pairPrior = 0;
  double best = 0;
};

// ln of the most the pairs under `bar` could weigh, relative to the best: each pair at its
// bound, or just under the bar where the bound is higher.
double mostLeftOut(const Rows& r, double bar) {
  std::vector<double> terms;
  for (std::size_t m = 0; m < r.mothers; ++m) {
    for (std::size_t f = r.mothers; f < r.singles.size(); ++f) {
      const double bound =
          r.pairPrior + std::min(r.singles[m] + r.betas[f], r.betas[m] + r.singles[f]);
      terms.push_back(std::min(bound, bar) - r.best);
    }
  }
  const double top = *std::max_element(terms.begin(), terms.end());
  double sum = 0;
  for (const double t : terms) sum += std::exp(t - top);
  return top + std::log(sum);
}

double barOf(const Rows& r) {
  const std::size_t fathers = r.singles.size() - r.mothers;
  return pairBar(r.best, r.pairPrior, r.singles, r.betas, r.mothers,
                 searchReach(r.mothers, fathers));
}

// Each bar the derivation takes the highest of, made to bind: the pairs under it could weigh
// nearly all it allows, so a bar set a hair higher breaks the promise and one set a hair lower
// scores pairs it need not.
TEST(PairBar, LeavesOutAtMostAMillionthOfTheBestAndHardlyLess) {
  const double allowed = -std::log(1e6);
  // One heavy mother (her pairs near the best) among n others whose pairs together weigh
  // e^-1 / n of the allowance each, times e^lift; fathers untyped (single = beta = 0).
  const auto oneHeavy = [&](std::size_t light, std::size_t others, bool mothersHeavy, double lift) {
    Rows r;
    const double n = static_cast<double>(light + 1);
    r.pairPrior = -std::log(n * static_cast<double>(others));
    const double cut = allowed - 1 - std::log(n);
    std::vector<double> side = {-r.pairPrior - 1};
    side.resize(light + 1, cut - std::log(static_cast<double>(others)) - r.pairPrior + lift);
    std::vector<double> other(others, 0.0);
    // Betas far above the singles: the bound through this side's single is the one that holds.
    const auto append = [&](const std::vector<double>& singles, double above) {
      for (const double s : singles) {
        r.singles.push_back(s);
        r.betas.push_back(s + above);
      }
    };
    if (mothersHeavy) {
      append(side, 50);
      append(other, 0);
      r.mothers = side.size();
    } else {
      append(other, 0);
      append(side, 50);
      r.mothers = other.size();
    }
    return r;
  };
  struct Case {
    const char* label;
    Rows rows;
    bool binds = true;  // else the pairs under the bar only may not weigh past the allowance
  };
  Rows everyPairAlike;
  everyPairAlike.mothers = 1000;
  everyPairAlike.singles.assign(2000, 0.0);
  everyPairAlike.betas.assign(2000, 0.0);
  everyPairAlike.pairPrior = std::log(1e-6);
  const Case cases[] = {
      {"one heavy mother among a thousand light", oneHeavy(999, 10, true, -1e-9)},
      {"one heavy father among a thousand light", oneHeavy(999, 10, false, -1e-9)},
      {"every pair alike: the count of every hypothesis binds", everyPairAlike},
      // Heavy by a little: counted light, they would weigh e^-1/2 of the allowance.
      {"a thousand mothers just heavy", oneHeavy(999, 10, true, 0.5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const double left = mostLeftOut(c.rows, barOf(c.rows));
    EXPECT_LE(left, allowed + 1e-9);
    if (c.binds) {
      EXPECT_GE(left, allowed + std::log(0.99));
    }
  }
}

TEST(PairBar, KeepsItsPromiseOnRowsOfAnyShape) {
  std::mt19937_64 random(7);
  const auto uniform = [&](double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
  };
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Rows r;
    r.mothers = 1 + random() % 60;
    const std::size_t fathers = 1 + random() % 60;
    r.pairPrior = -std::log(static_cast<double>(r.mothers * fathers)) + uniform(-3, 0);
    for (std::size_t p = 0; p < r.mothers + fathers; ++p) {
      // Spreads past the bar's 20 below the top, where a term counts as if at that edge.
      r.singles.push_back(uniform(-40, 10));
      r.betas.push_back(r.singles.back() + uniform(0, 15));
    }
    r.best = uniform(-5, 25);
    const double bar = barOf(r);
    EXPECT_LE(bar, r.best);
    EXPECT_LE(mostLeftOut(r, bar), -std::log(1e6) + 1e-9);
  }
}

}  // namespace
