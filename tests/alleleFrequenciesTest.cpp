/*
 * Checks how allele frequencies are counted from parents' and offspring's genotypes and how the
 * ladder step is chosen. Three tests hand small tables to locusAlleles and compare its ascending
 * alleles and their frequencies with counts made by hand or with a plain map; the last calls
 * ladderStep directly on allele lists. Each distinct allele gets one extra count, so an expected
 * denominator is the typed alleles plus the distinct ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "model/alleles.h"
#include "model/genotype.h"
#include "stats/alleleFrequencies.h"

namespace {

TEST(AlleleFrequencies, CountTypedAllelesOfBothTablesWithOnePseudoCountEach) {
  // One locus; the parents' identifier column and the missing and invalid codes are not alleles.
  const std::vector<std::vector<int>> parents = {{100, 102, 1}, {102, -99, 2000}};
  const std::vector<std::vector<int>> sons = {{100, 104}, {INVALID_ALLELE, -99}};
  const std::vector<LocusAlleles> loci = locusAlleles(parents, sons, 1);
  ASSERT_EQ(loci.size(), 1u);
  EXPECT_EQ(loci[0].alleles, (std::vector<int>{100, 102, 104}));
  // Counts 2, 2, 1 plus one each: 3, 3, 2 of 8.
  ASSERT_EQ(loci[0].frequency.size(), 3u);
  EXPECT_NEAR(loci[0].frequency[0], 3.0 / 8, 1e-12);
  EXPECT_NEAR(loci[0].frequency[1], 3.0 / 8, 1e-12);
  EXPECT_NEAR(loci[0].frequency[2], 2.0 / 8, 1e-12);
  EXPECT_NEAR(loci[0].frequencyOf(104), 2.0 / 8, 1e-12);
  // 106 was never seen: it gets the pseudo-count alone, over the same total of 8.
  EXPECT_NEAR(loci[0].frequencyOf(106), 1.0 / 8, 1e-12);
  EXPECT_EQ(loci[0].step, 2);
}

TEST(AlleleFrequencies, KeepLociApartAndSurviveAnUntypedLocus) {
  const std::vector<std::vector<int>> parents = {{100, 100, -99, -99, 7}};
  const std::vector<std::vector<int>> sons = {{103, 100, -99, -99}};
  const std::vector<LocusAlleles> loci = locusAlleles(parents, sons, 2);
  ASSERT_EQ(loci.size(), 2u);
  EXPECT_EQ(loci[0].alleles, (std::vector<int>{100, 103}));
  // At the first locus 100 occurs three times and 103 once; with one more each that is 4 and 2 of
  // 6.
  EXPECT_NEAR(loci[0].frequency[0], 4.0 / 6, 1e-12);
  EXPECT_EQ(loci[0].step, 3);
  EXPECT_TRUE(loci[1].alleles.empty());
  EXPECT_EQ(loci[1].step, 1);
}

// The counts are kept flat over the values seen while they span little; met first low, then
// high, then far apart (SNP codes, sizes, identifiers typed as alleles), they count the same.
TEST(AlleleFrequencies, CountTheSameHoweverFarApartTheAllelesLie) {
  struct Case {
    const char* label;
    std::vector<int> values;  // of one locus, in reading order, two per row
  };
  const Case cases[] = {
      {"close, the lowest last", {104, 102, 102, 100, 104, 104}},
      {"the highest first", {2000000000, 1, 3, 1, 5, 1}},
      {"far apart after a close start", {100, 102, 100, 104, 1500000, 100}},
      {"the extremes", {2147483647, 1, 2147483647, 2147483647, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::vector<int>> sons;
    std::map<int, int> expected;
    // Takes two values per row, so a case needs an even number of them.
    for (std::size_t i = 0; i < c.values.size(); i += 2) {
      sons.push_back({c.values[i], c.values[i + 1]});
      ++expected[c.values[i]];
      ++expected[c.values[i + 1]];
    }
    // With no parents, the counts come from the offspring rows alone.
    const LocusAlleles locus = locusAlleles({}, sons, 1)[0];
    std::vector<int> alleles;
    std::vector<double> frequency;
    const double total = static_cast<double>(c.values.size() + expected.size());
    // The map runs in ascending order, the order expected of locus.alleles. In the first case 100,
    // 102 and 104 occur 1, 2 and 3 times, which gives 2/9, 3/9 and 4/9.
    for (const auto& [allele, count] : expected) {
      alleles.push_back(allele);
      frequency.push_back((count + 1) / total);
    }
    EXPECT_EQ(locus.alleles, alleles);
    ASSERT_EQ(locus.frequency.size(), frequency.size());
    for (std::size_t a = 0; a < frequency.size(); ++a) {
      EXPECT_NEAR(locus.frequency[a], frequency[a], 1e-12);
    }
  }
}

TEST(AlleleFrequencies, LadderStepIsTheCommonestNeighbourDifference) {
  struct Case {
    const char* label;
    std::vector<int> alleles;
    int step;
  };
  // In the second case the differences are 4, 4, 2, 2, a tie that 2 wins. With fewer than two
  // alleles there is no difference, and the step is 1.
  const Case cases[] = {
      {"one odd gap", {100, 102, 104, 107}, 2},
      {"tie goes to the smaller", {100, 104, 108, 110, 112}, 2},
      {"tie of 1 and 2", {100, 101, 103}, 1},
      {"one allele", {100}, 1},
      {"none", {}, 1},
      {"tetranucleotide", {120, 124, 128, 136}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ladderStep(c.alleles), c.step);
  }
}

}  // namespace
