#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/likelihood.h"
#include "support.h"

namespace {

using support::punto;

// One locus, alleles 100, 102, 104 at 0.5, 0.3, 0.2 on a ladder of step 2; an unseen allele weighs
// 0.01. With E 0.01, lambda 0.9, rho 0.5 the values below are worked by hand:
//   shift weights: one step 0.5 * 0.5 = 0.25, two steps 0.125
//   P(100|100) = 0.99
//   P(100|102) = 0.01 * (0.9 * 0.25 + 0.1 * 0.5)  = 0.00275
//   P(100|104) = 0.01 * (0.9 * 0.125 + 0.1 * 0.5) = 0.001625
//   P(102|100) = P(102|104) = 0.01 * (0.225 + 0.03) = 0.00255
//   P(104|100) = 0.01 * (0.1125 + 0.02) = 0.001325
//   P(104|102) = 0.01 * (0.225 + 0.02)  = 0.00245
//   P(101|any other) = 0.01 * 0.1 * 0.01 = 1e-5 (off the ladder, unseen)
//   q(100) = 0.5 * 0.99 + 0.3 * 0.00275 + 0.2 * 0.001625 = 0.49615
//   q(102) = 0.5 * 0.00255 + 0.3 * 0.99 + 0.2 * 0.00255  = 0.298785
//   q(104) = 0.5 * 0.001325 + 0.3 * 0.00245 + 0.2 * 0.99 = 0.1993975
//   q(101) = 1e-5
LocusAlleles handLocus() {
  LocusAlleles locus;
  locus.alleles = {100, 102, 104};
  locus.frequency = {0.5, 0.3, 0.2};
  locus.unseen = 0.01;
  locus.step = 2;
  return locus;
}

Likelihood handModel(std::size_t loci = 1) {
  return Likelihood(std::vector<LocusAlleles>(loci, handLocus()), ErrorModel{});
}

TEST(Likelihood, ErrorModelAndUnrelatedMatchHandValues) {
  const Likelihood model = handModel();
  struct Case {
    int o, t;
    double p;
  };
  const Case cases[] = {{100, 100, 0.99},    {100, 102, 0.00275}, {100, 104, 0.001625},
                        {102, 100, 0.00255}, {102, 104, 0.00255}, {104, 100, 0.001325},
                        {104, 102, 0.00245}, {101, 100, 1e-5},    {101, 102, 1e-5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.o) + " from " + std::to_string(c.t));
    EXPECT_NEAR(model.observed(0, c.o, c.t), c.p, 1e-12);
  }
  EXPECT_NEAR(model.unrelated(0, 100), 0.49615, 1e-12);
  EXPECT_NEAR(model.unrelated(0, 102), 0.298785, 1e-12);
  EXPECT_NEAR(model.unrelated(0, 104), 0.1993975, 1e-12);
  EXPECT_NEAR(model.unrelated(0, 101), 1e-5, 1e-15);
}

TEST(Likelihood, TrioLodMatchesHandWorkedCases) {
  const Likelihood model = handModel();
  struct Case {
    const char* label;
    Punto son, mother, father;
    double lod;
    int offset;
  };
  // Heterozygous: (M1 F2 + M2 F1) / (8 q1 q2), with M1 = P(o1|m1) + P(o1|m2) and so on;
  // homozygous: M1 F1 / (4 q1^2). The offset is that of the likeliest explanation: for 101 100,
  // 101 from the father (1e-5) and 100 from the mother (0.99) beats 1e-5 * 0.00275.
  const Case cases[] = {
      {"each parent gives one allele", punto({100, 102}), punto({100, 104}), punto({102, 102}),
       std::log((0.991625 * 1.98 + 0.0051 * 0.0055) / (8 * 0.49615 * 0.298785)), 0},
      {"either way round", punto({102, 100}), punto({102, 102}), punto({100, 104}),
       std::log((0.0051 * 0.0055 + 0.991625 * 1.98) / (8 * 0.298785 * 0.49615)), 0},
      {"homozygous offspring", punto({104, 104}), punto({104, 100}), punto({102, 104}),
       std::log(0.991325 * 0.99245 / (4 * 0.1993975 * 0.1993975)), 0},
      {"one allele a step off", punto({100, 104}), punto({102, 102}), punto({104, 104}),
       std::log((0.0055 * 1.98 + 0.0049 * 0.00325) / (8 * 0.49615 * 0.1993975)), 2},
      {"unseen allele off the ladder", punto({101, 100}), punto({100, 100}), punto({102, 102}),
       std::log((2e-5 * 0.0055 + 1.98 * 2e-5) / (8 * 1e-5 * 0.49615)), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Likelihood::Offspring son = model.prepare(c.son);
    const LodScore score = model.trio(son, c.mother, c.father);
    EXPECT_NEAR(score.lod, c.lod, 1e-9);
    EXPECT_EQ(score.loci, 1);
    // The parents' roles are symmetric.
    EXPECT_NEAR(model.trio(son, c.father, c.mother).lod, c.lod, 1e-9);
    EXPECT_EQ(model.trioOffsets(son, c.mother, c.father), std::vector<int>{c.offset});
  }
}

TEST(Likelihood, PairLodMatchesHandWorkedCases) {
  const Likelihood model = handModel();
  struct Case {
    const char* label;
    Punto son, parent;
    double lod;
    int offset;
  };
  // Heterozygous: (A1 q2 + A2 q1) / (4 q1 q2); homozygous: A1 / (2 q1).
  const Case cases[] = {
      {"shares an allele", punto({100, 102}), punto({100, 104}),
       std::log((0.991625 * 0.298785 + 0.0051 * 0.49615) / (4 * 0.49615 * 0.298785)), 0},
      {"homozygous offspring", punto({102, 102}), punto({102, 100}),
       std::log(0.99255 / (2 * 0.298785)), 0},
      {"a step away", punto({104, 104}), punto({102, 102}), std::log(2 * 0.00245 / (2 * 0.1993975)),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Likelihood::Offspring son = model.prepare(c.son);
    const LodScore score = model.pair(son, c.parent);
    EXPECT_NEAR(score.lod, c.lod, 1e-9);
    EXPECT_EQ(score.loci, 1);
    EXPECT_EQ(model.pairOffsets(son, c.parent), std::vector<int>{c.offset});
  }
}

TEST(Likelihood, LociMissingInAnyMemberAddNothing) {
  const Likelihood model = handModel(3);
  const double first = std::log((0.991625 * 1.98 + 0.0051 * 0.0055) / (8 * 0.49615 * 0.298785));
  struct Case {
    const char* label;
    Punto son, mother, father;
  };
  const Case cases[] = {
      {"offspring", punto({100, 102, -99, 104, 100, 100}), punto({100, 104, 100, 104, 100, -99}),
       punto({102, 102, 104, 104, 100, 100})},
      {"mother", punto({100, 102, 100, 104, 100, 100}), punto({100, 104, -99, -99, 100, -99}),
       punto({102, 102, 104, 104, 100, 100})},
      {"father", punto({100, 102, 100, 104, 100, 100}), punto({100, 104, 100, -99, -99, 100}),
       punto({102, 102, -99, 104, 100, -99})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Likelihood::Offspring son = model.prepare(c.son);
    const LodScore score = model.trio(son, c.mother, c.father);
    EXPECT_NEAR(score.lod, first, 1e-9);
    EXPECT_EQ(score.loci, 1);
    EXPECT_EQ(model.trioOffsets(son, c.mother, c.father), (std::vector<int>{0, -1, -1}));
  }
  const Likelihood::Offspring son = model.prepare(punto({100, 102, -99, -99, 100, 100}));
  const LodScore pair = model.pair(son, punto({100, 104, 100, 100, -99, 100}));
  EXPECT_EQ(pair.loci, 1);
  EXPECT_NEAR(pair.lod,
              std::log((0.991625 * 0.298785 + 0.0051 * 0.49615) / (4 * 0.49615 * 0.298785)), 1e-9);
}

TEST(Likelihood, SumsLociAndPrefersTheTrueTrio) {
  // Two loci of the hand locus: the sum of the per-locus values, and a trio needing an error
  // scores below one that does not.
  const Likelihood model = handModel(2);
  const Likelihood::Offspring son = model.prepare(punto({100, 102, 104, 104}));
  const LodScore both = model.trio(son, punto({100, 104, 104, 100}), punto({102, 102, 102, 104}));
  EXPECT_EQ(both.loci, 2);
  EXPECT_NEAR(both.lod,
              std::log((0.991625 * 1.98 + 0.0051 * 0.0055) / (8 * 0.49615 * 0.298785)) +
                  std::log(0.991325 * 0.99245 / (4 * 0.1993975 * 0.1993975)),
              1e-9);
  const LodScore shifted =
      model.trio(son, punto({100, 104, 102, 100}), punto({102, 102, 102, 104}));
  EXPECT_LT(shifted.lod, both.lod);
}

}  // namespace
