#include <gtest/gtest.h>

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
  EXPECT_NEAR(loci[0].frequencyOf(106), 1.0 / 8, 1e-12);
  EXPECT_EQ(loci[0].step, 2);
}

TEST(AlleleFrequencies, KeepLociApartAndSurviveAnUntypedLocus) {
  const std::vector<std::vector<int>> parents = {{100, 100, -99, -99, 7}};
  const std::vector<std::vector<int>> sons = {{103, 100, -99, -99}};
  const std::vector<LocusAlleles> loci = locusAlleles(parents, sons, 2);
  ASSERT_EQ(loci.size(), 2u);
  EXPECT_EQ(loci[0].alleles, (std::vector<int>{100, 103}));
  EXPECT_NEAR(loci[0].frequency[0], 4.0 / 6, 1e-12);
  EXPECT_EQ(loci[0].step, 3);
  EXPECT_TRUE(loci[1].alleles.empty());
  EXPECT_EQ(loci[1].step, 1);
}

TEST(AlleleFrequencies, LadderStepIsTheCommonestNeighbourDifference) {
  struct Case {
    const char* label;
    std::vector<int> alleles;
    int step;
  };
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
