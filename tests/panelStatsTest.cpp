#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "input/data.h"
#include "model/genotype.h"
#include "stats/panelStats.h"

namespace {

using Genotypes = std::vector<std::pair<int, int>>;

Genotypes repeated(std::pair<int, int> genotype, int times) { return Genotypes(times, genotype); }

Genotypes joined(std::initializer_list<Genotypes> parts) {
  Genotypes all;
  for (const Genotypes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// HWE frequencies of every ordered genotype, for the exclusion computed from its definition.
double hweGenotype(const std::vector<double>& p, std::size_t x, std::size_t y) {
  return x == y ? p[x] * p[x] : 2 * p[x] * p[y];
}

bool holds(std::size_t x, std::size_t y, std::size_t allele) { return x == allele || y == allele; }

// The three exclusion probabilities counted over every genotype of the offspring, its parents and
// a random candidate, with no use of the closed forms.
Exclusion exclusionByEnumeration(const std::vector<double>& p) {
  const std::size_t k = p.size();
  Exclusion e;
  for (std::size_t o1 = 0; o1 < k; ++o1) {
    for (std::size_t o2 = o1; o2 < k; ++o2) {
      const double offspring = hweGenotype(p, o1, o2);
      for (std::size_t x = 0; x < k; ++x) {
        for (std::size_t y = x; y < k; ++y) {
          const double candidate = hweGenotype(p, x, y);
          // First parent: the candidate shares no allele with the offspring.
          if (!holds(x, y, o1) && !holds(x, y, o2)) e.first += offspring * candidate;
          for (std::size_t u = 0; u < k; ++u) {
            for (std::size_t v = u; v < k; ++v) {
              const double other = hweGenotype(p, u, v);
              // A pair: no allele of one and allele of the other make the offspring.
              const bool fits =
                  (holds(x, y, o1) && holds(u, v, o2)) || (holds(x, y, o2) && holds(u, v, o1));
              if (!fits) e.pair += offspring * candidate * other;
            }
          }
        }
      }
    }
  }
  // Second parent: a known mother m transmits one allele, the father the other; a candidate is
  // excluded when he holds none of the alleles the father may have given.
  for (std::size_t m1 = 0; m1 < k; ++m1) {
    for (std::size_t m2 = m1; m2 < k; ++m2) {
      const double mother = hweGenotype(p, m1, m2);
      for (std::size_t t : {m1, m2}) {
        for (std::size_t f = 0; f < k; ++f) {
          const double trio = mother * 0.5 * p[f];
          const std::size_t o1 = std::min(t, f);
          const std::size_t o2 = std::max(t, f);
          std::vector<bool> fatherMay(k, false);
          if (holds(m1, m2, o1)) fatherMay[o2] = true;
          if (holds(m1, m2, o2)) fatherMay[o1] = true;
          double shares = 0;
          for (std::size_t a = 0; a < k; ++a) shares += fatherMay[a] ? p[a] : 0;
          e.second += trio * (1 - shares) * (1 - shares);
        }
      }
    }
  }
  return e;
}

// The exact p-value: every table with the observed allele counts, each with its probability.
double hweByEnumeration(const LocusGenotypes& locus) {
  const std::size_t k = locus.alleles.size();
  std::vector<std::int64_t> copies(k, 0);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) copies[i] += locus.count(i, j) * (i == j ? 2 : 1);
  }
  const auto logP = [k](const std::vector<std::int64_t>& cells) {
    double sum = 0;
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        const std::int64_t n = cells[LocusGenotypes::cell(i, j)];
        sum -= std::lgamma(static_cast<double>(n) + 1);
        if (i != j) sum += static_cast<double>(n) * std::log(2.0);
      }
    }
    return sum;
  };
  const double observed = logP(locus.counts);
  std::vector<double> all;
  std::vector<std::int64_t> cells(locus.counts.size(), 0);
  std::vector<std::int64_t> left = copies;
  // Cell (i, j), j <= i, takes from alleles i and j; a table is complete when every copy is used.
  std::function<void(std::size_t, std::size_t)> fill = [&](std::size_t i, std::size_t j) {
    if (i == k) {
      for (const std::int64_t l : left) {
        if (l != 0) return;
      }
      all.push_back(logP(cells));
      return;
    }
    const std::size_t nextI = j == i ? i + 1 : i;
    const std::size_t nextJ = j == i ? 0 : j + 1;
    const std::int64_t most = i == j ? left[i] / 2 : std::min(left[i], left[j]);
    for (std::int64_t n = 0; n <= most; ++n) {
      cells[LocusGenotypes::cell(i, j)] = n;
      left[i] -= i == j ? 2 * n : n;
      if (i != j) left[j] -= n;
      if (left[i] >= 0 && left[j] >= 0) fill(nextI, nextJ);
      left[i] += i == j ? 2 * n : n;
      if (i != j) left[j] += n;
    }
    cells[LocusGenotypes::cell(i, j)] = 0;
  };
  fill(0, 0);
  double total = 0;
  double atMost = 0;
  for (const double l : all) {
    total += std::exp(l);
    if (l <= observed + 1e-6) atMost += std::exp(l);
  }
  return atMost / total;
}

}  // namespace

// Three alleles at 0.4, 0.3, 0.3, worked by hand: 5 typed, 3 heterozygous.
TEST(PanelStats, HandWorkedLocusMatchesToNineDigits) {
  const LocusGenotypes locus = genotypesOf({{1, 1}, {2, 1}, {1, 2}, {2, 3}, {3, 3}});
  const LocusStats s = locusStats(locus, HweOptions{}, 0);
  EXPECT_EQ(s.alleles, 3U);
  EXPECT_EQ(s.typed, 5);
  EXPECT_NEAR(s.ho, 0.6, 1e-9);
  EXPECT_NEAR(s.he, 10.0 / 9.0 * 0.66, 1e-9);
  EXPECT_NEAR(s.pic, 0.5862, 1e-9);
  EXPECT_NEAR(s.f, 2.0 / 11.0, 1e-9);
  EXPECT_NEAR(s.exclusion.first, 0.2178, 1e-9);
  EXPECT_NEAR(s.exclusion.second, 0.36546, 1e-9);
  EXPECT_NEAR(s.exclusion.pair, 0.514146, 1e-9);
}

TEST(PanelStats, ExclusionFormulasMatchTheirDefinition) {
  const std::vector<std::vector<double>> panels = {
      {0.5, 0.5},
      {0.9, 0.1},
      {0.4, 0.3, 0.3},
      {0.25, 0.25, 0.25, 0.25},
      {0.05, 0.15, 0.2, 0.6},
      {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}};
  for (const std::vector<double>& p : panels) {
    SCOPED_TRACE(testing::Message() << p.size() << " alleles, first " << p.front());
    const Exclusion closed = exclusionOf(p);
    const Exclusion counted = exclusionByEnumeration(p);
    EXPECT_NEAR(closed.first, counted.first, 1e-9);
    EXPECT_NEAR(closed.second, counted.second, 1e-9);
    EXPECT_NEAR(closed.pair, counted.pair, 1e-9);
  }
  // Two equal alleles, by hand: 1/8, 3/16, 9/32.
  const Exclusion half = exclusionOf({0.5, 0.5});
  EXPECT_NEAR(half.first, 0.125, 1e-12);
  EXPECT_NEAR(half.second, 0.1875, 1e-12);
  EXPECT_NEAR(half.pair, 0.28125, 1e-12);
}

TEST(PanelStats, CombinedExclusionMultipliesWhatEachLocusLeaves) {
  const Exclusion c = combinedExclusion({{0.5, 0.6, 0.7}, {0.2, 0.5, 0.9}});
  EXPECT_NEAR(c.first, 1 - 0.5 * 0.8, 1e-12);
  EXPECT_NEAR(c.second, 1 - 0.4 * 0.5, 1e-12);
  EXPECT_NEAR(c.pair, 1 - 0.3 * 0.1, 1e-12);
  const Exclusion none = combinedExclusion({});
  EXPECT_EQ(none.first, 0);
}

// Saturated two-allele tables where the maximum is where the model's typed shares equal the
// observed ones: p = 0.5, q = 0.3, r = 0.2 gives AA : BB : AB = 0.45 : 0.21 : 0.30 of 0.96.
TEST(PanelStats, NullFrequencyIsTheMaximumLikelihood) {
  struct Case {
    const char* label;
    Genotypes genotypes;
    double expected;
  };
  const Case cases[] = {
      {"p 0.5, q 0.3, r 0.2",
       joined({repeated({1, 1}, 15), repeated({2, 2}, 7), repeated({1, 2}, 10)}), 0.2},
      {"p q 0.4, r 0.2", joined({repeated({1, 1}, 10), repeated({2, 2}, 10), repeated({1, 2}, 10)}),
       0.2},
      {"heterozygote excess: none",
       joined({repeated({1, 1}, 5), repeated({2, 2}, 5), repeated({1, 2}, 30)}), 0},
      {"one allele: not identified", repeated({7, 7}, 12), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NEAR(nullFrequency(genotypesOf(c.genotypes)), c.expected, 1e-9);
  }
}

// The likelihood ratio of r^ against r = 0, worked by hand, on the boundary's half chi-square.
TEST(PanelStats, NullTestIsTheLikelihoodRatioOnTheBoundary) {
  // p = q = 0.4, r = 0.2 against p = q = 0.5: log L = 30 ln(0.32 / 0.96) against
  // 20 ln(0.25) + 10 ln(0.5).
  const double ratio = 2 * (30 * std::log(1.0 / 3) - 20 * std::log(0.25) - 10 * std::log(0.5));
  const Genotypes tenEach =
      joined({repeated({1, 1}, 10), repeated({2, 2}, 10), repeated({1, 2}, 10)});
  EXPECT_NEAR(nullTest(genotypesOf(tenEach)), 0.5 * std::erfc(std::sqrt(ratio / 2)), 1e-9);
  struct Case {
    const char* label;
    Genotypes genotypes;
    bool flagged;
  };
  const Case cases[] = {
      {"heterozygote excess: r^ is 0",
       joined({repeated({1, 1}, 5), repeated({2, 2}, 5), repeated({1, 2}, 30)}), false},
      {"one allele: not identified", repeated({7, 7}, 12), false},
      // 400 typed in Hardy-Weinberg proportions of 0.5 and 0.5, then the same with a null of

      {"400 in proportions",
       joined({repeated({1, 1}, 100), repeated({2, 2}, 100), repeated({1, 2}, 200)}), false},
      {"400 with the homozygote excess of a null",
       joined({repeated({1, 1}, 132), repeated({2, 2}, 132), repeated({1, 2}, 136)}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(nullTest(genotypesOf(c.genotypes)) < NULL_TEST_LEVEL, c.flagged);
  }
}

// The batches' autocorrelation widens the error of their mean; alternating batches leave it.
TEST(PanelStats, BatchMeanVarianceCountsTheAutocorrelation) {
  std::vector<double> alternating;
  std::vector<double> runs;
  for (int i = 0; i < 40; ++i) {
    alternating.push_back(i % 2);
    runs.push_back((i / 4) % 2);
  }
  // Both have mean 0.5 and sample variance 40/39 * 0.25.
  const double plain = 40.0 / 39 * 0.25 / 40;
  EXPECT_NEAR(batchMeanVariance(alternating), plain, 1e-12);
  // Runs of four: lag 1 correlates about 0.5 and lag 2 hardly, so tau is about 2.
  EXPECT_GT(batchMeanVariance(runs), 2 * plain);
  EXPECT_LT(batchMeanVariance(runs), 2.5 * plain);
  EXPECT_EQ(batchMeanVariance({0.3}), 0);
}

TEST(PanelStats, HweChainMatchesFullEnumeration) {
  struct Case {
    const char* label;
    Genotypes genotypes;
  };
  const Case cases[] = {
      {"heterozygote deficit",
       joined({repeated({1, 1}, 6), repeated({2, 2}, 5), repeated({1, 2}, 1)})},
      {"heterozygote excess", joined({repeated({1, 2}, 9), repeated({1, 1}, 1)})},
      {"three alleles, some deficit",
       {{1, 1}, {1, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 2}, {3, 3}, {1, 3}, {2, 2}, {2, 3}}},
      {"four alleles, rare ones",
       {{1, 1}, {1, 1}, {1, 2}, {1, 1}, {2, 2}, {3, 4}, {1, 3}, {1, 1}, {2, 4}, {1, 2}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const LocusGenotypes locus = genotypesOf(c.genotypes);
    const HweTest test = hweTest(locus, HweOptions{}, 7);
    const double exact = hweByEnumeration(locus);
    EXPECT_LT(test.standardError, 0.01);
    EXPECT_GT(test.steps, 0);
    EXPECT_NEAR(test.p, exact, std::max(0.01, 3 * test.standardError)) << "exact " << exact;
  }
}

TEST(PanelStats, HweTestSeesAClearDeficitAndStaysBounded) {
  // 200 individuals, half of the heterozygotes read as homozygotes.
  const LocusGenotypes deficit =
      genotypesOf(joined({repeated({1, 1}, 70), repeated({2, 2}, 70), repeated({1, 2}, 60)}));
  const HweTest test = hweTest(deficit, HweOptions{}, 1);
  EXPECT_LT(test.p, 0.001);
  HweOptions bounded;
  bounded.maxSteps = 50000;
  EXPECT_LE(hweTest(deficit, bounded, 1).steps, 50000);
  // A single allele allows one table only.
  const HweTest single = hweTest(genotypesOf(repeated({3, 3}, 4)), HweOptions{}, 1);
  EXPECT_EQ(single.p, 1);
  EXPECT_EQ(single.steps, 0);
}

TEST(PanelStats, PanelGenotypesCountTypedRowsOfBothTables) {
  const int m = MISSING_VALUE;
  const std::vector<std::vector<int>> parents = {
      {1, 2, 5, 5, 1}, {2, 1, m, m, 2000}, {INVALID_ALLELE, INVALID_ALLELE, 5, 6, 2001}};
  const std::vector<std::vector<int>> sons = {{2, 2, 6, m}, {1, 2, 6, 5}};
  for (unsigned threads : {1U, 4U}) {
    SCOPED_TRACE(threads);
    const std::vector<LocusGenotypes> loci = panelGenotypes(parents, sons, 2, threads);
    ASSERT_EQ(loci.size(), 2U);
    EXPECT_EQ(loci[0].alleles, (std::vector<int>{1, 2}));
    EXPECT_EQ(loci[0].count(0, 1), 3);
    EXPECT_EQ(loci[0].count(1, 1), 1);
    EXPECT_EQ(loci[0].typed(), 4);
    EXPECT_EQ(loci[1].alleles, (std::vector<int>{5, 6}));
    EXPECT_EQ(loci[1].count(0, 0), 1);
    EXPECT_EQ(loci[1].count(1, 0), 2);
    EXPECT_EQ(loci[1].typed(), 3);
  }
}

TEST(PanelStats, ChainsGiveTheSamePValuesOnAnyThreads) {
  const std::vector<LocusGenotypes> loci = {
      genotypesOf(joined({repeated({1, 1}, 30), repeated({2, 2}, 25), repeated({1, 2}, 40)})),
      genotypesOf({{1, 1}, {1, 2}, {1, 3}, {2, 3}, {2, 2}, {3, 3}, {1, 3}, {4, 4}}),
      genotypesOf(repeated({5, 5}, 6))};
  const std::vector<LocusStats> one = panelStats(loci, HweOptions{}, 1);
  const std::vector<LocusStats> many = panelStats(loci, HweOptions{}, 5);
  ASSERT_EQ(one.size(), 3U);
  for (std::size_t k = 0; k < loci.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(one[k].hwe.p, many[k].hwe.p);
    EXPECT_EQ(one[k].hwe.standardError, many[k].hwe.standardError);
    EXPECT_EQ(one[k].hwe.steps, many[k].hwe.steps);
    // The same as the locus alone.
    EXPECT_EQ(locusStats(loci[k], HweOptions{}, k).hwe.p, one[k].hwe.p);
  }
  EXPECT_EQ(one[2].hwe.steps, 0);
}
