/*
 * Checks the rule that decides whether a mother and a father can explain a son, in its two forms:
 * checkCompatibility, which takes the whole trio at once, and TrioTest, which turns each parent
 * into a cover and then compares two covers. A table of hand-made trios fixes the expected answers
 * for both forms. Random trios then hold the second form to the first at lengths around a word's
 * end, and a last test reuses one TrioTest for several mothers and fathers.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "assign/compatibility.h"
#include "model/individuo.h"
#include "support.h"

using namespace support;

namespace {

class CompatibilityTest : public MissingCodeTest {};

constexpr int INV = INVALID_ALLELE;
constexpr int MISSING = -99;

// Works on its own copy, so the parent in the case keeps its order of alleles.
Progenitor withSwappedAlleles(Progenitor p) {
  for (Par& locus : p.sphere.center) std::swap(locus.first, locus.second);
  return p;
}

// The pair test through the covers, as the mating search uses it.
bool throughCovers(const Son& s, const Progenitor& mother, const Progenitor& father) {
  // The test is built from the son alone, and its width() gives the number of 64-bit words each
  // parent's cover takes. Both covers must be filled before compatible reads them.
  const TrioTest test(s);
  std::vector<std::uint64_t> m(test.width());
  std::vector<std::uint64_t> f(test.width());
  test.cover(mother, m.data());
  test.cover(father, f.data());
  return test.compatible(m.data(), f.data());
}

struct TrioCase {
  std::string name;
  Son son;
  Progenitor mother;
  Progenitor father;
  bool compatible;
};

TEST_F(CompatibilityTest, TrioCases) {
  // The last argument of son is the tolerance. In "one past the tolerance" it is 2: the mother's
  // 147 lies 3 from 150 and her 170 lies 8 from 162, so she explains neither allele. A missing
  // allele on either side matches at a tolerance of 0, but nothing matches at a negative one, not
  // even a trio with everything missing; without loci there is nothing to fail, so the answer is
  // true.
  const std::vector<TrioCase> cases = {
      {"first son allele from the mother, second from the father", son(1, {150, 162}, 2),
       parent(1, {148, 170}), parent(2001, {162, 180}), true},
      {"first son allele from the father, second from the mother", son(1, {200, 204}, 2),
       parent(1, {204, 210}), parent(2001, {198, 220}), true},
      {"no father allele within reach of either son allele", son(1, {120, 130}, 2),
       parent(1, {-99, 140}), parent(2001, {126, 135}), false},
      {"two loci, each with its own assignment", son(1, {150, 162, 200, 204}, 2),
       parent(1, {148, 170, 204, 210}), parent(2001, {162, 180, 198, 220}), true},
      {"two compatible loci do not make up for an incompatible one",
       son(1, {150, 162, 200, 204, 120, 130}, 2), parent(1, {148, 170, 204, 210, -99, 140}),
       parent(2001, {162, 180, 198, 220, 126, 135}), false},
      {"incompatible first locus", son(1, {120, 130, 150, 162}, 2), parent(1, {-99, 140, 148, 170}),
       parent(2001, {126, 135, 162, 180}), false},
      {"one past the tolerance", son(1, {150, 162}, 2), parent(1, {147, 170}),
       parent(2001, {162, 180}), false},
      {"both son alleles from one parent only", son(1, {150, 162}, 0), parent(1, {150, 162}),
       parent(2001, {300, 310}), false},
      {"son first allele missing, second matches", son(1, {-99, 150}, 0), parent(1, {300, 310}),
       parent(2001, {400, 150}), true},
      {"son first allele missing, second matches the mother", son(1, {-99, 150}, 0),
       parent(1, {150, 310}), parent(2001, {400, 410}), true},
      {"son first allele missing, second matches nothing", son(1, {-99, 150}, 0),
       parent(1, {300, 310}), parent(2001, {400, 410}), false},
      {"both son alleles missing", son(1, {-99, -99}, 0), parent(1, {300, 310}),
       parent(2001, {400, 410}), true},
      {"mother missing, father explains the second", son(1, {150, 160}, 0), parent(1, {-99, -99}),
       parent(2001, {300, 160}), true},
      {"mother missing, father explains the first", son(1, {150, 160}, 0), parent(1, {-99, -99}),
       parent(2001, {150, 300}), true},
      {"mother missing, father explains neither", son(1, {150, 160}, 0), parent(1, {-99, -99}),
       parent(2001, {300, 310}), false},
      {"one missing parental allele explains one son allele", son(1, {150, 160}, 0),
       parent(1, {-99, 300}), parent(2001, {310, 160}), true},
      {"tolerance 0, equal alleles", son(1, {150, 160}, 0), parent(1, {1, 150}),
       parent(2001, {160, 2}), true},
      {"tolerance 0, one apart", son(1, {150, 160}, 0), parent(1, {1, 151}), parent(2001, {160, 2}),
       false},
      {"negative tolerance, identical trio", son(1, {150, 160}, -1), parent(1, {150, 160}),
       parent(2001, {150, 160}), false},
      {"negative tolerance, everything missing", son(1, {-99, -99}, -1), parent(1, {-99, -99}),
       parent(2001, {-99, -99}), false},
      {"negative tolerance, no loci", son(1, {}, -1), parent(1, {}), parent(2001, {}), true},
      {"empty genotype", son(1, {}, 0), parent(1, {}), parent(2001, {}), true},
      {"invalid allele matches an invalid allele", son(1, {INV, 150}, 0), parent(1, {INV, 1}),
       parent(2001, {150, 2}), true},
      {"invalid allele is far from an ordinary one", son(1, {INV, 150}, 1000), parent(1, {100, 1}),
       parent(2001, {150, 2}), false},
      {"homozygous son, both parents carry it", son(1, {150, 150}, 0), parent(1, {150, 200}),
       parent(2001, {300, 150}), true},
      {"homozygous son, father lacks it", son(1, {150, 150}, 0), parent(1, {150, 150}),
       parent(2001, {300, 310}), false},
      {"the son's loci alone are examined", son(1, {150, 160}, 0), parent(1, {150, 1, 5, 6}),
       parent(2001, {160, 2, 7, 8}), true},
      // A 32-bit difference would wrap to 2147383649 and pass the tolerance.
      {"extreme gap above the largest tolerance", son(1, {2147483647, 2147483647}, INT_MAX),
       parent(1, {INV, INV}), parent(2001, {INV, INV}), false},
      {"extreme gap the other way", son(1, {INV, INV}, INT_MAX),
       parent(1, {2147483647, 2147483647}), parent(2001, {2147483647, 2147483647}), false},
      {"extreme alleles within tolerance", son(1, {2147483647, 2147483647}, 7),
       parent(1, {2147483640, 1}), parent(2001, {5, 2147483647}), true},
  };
  for (const TrioCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checkCompatibility(c.son, c.mother, c.father), c.compatible);
    // The rule is symmetric in the parents and in each parent's alleles.
    EXPECT_EQ(checkCompatibility(c.son, c.father, c.mother), c.compatible);
    // Both parents are swapped at once; the order of alleles inside a locus must not matter.
    EXPECT_EQ(checkCompatibility(c.son, withSwappedAlleles(c.mother), withSwappedAlleles(c.father)),
              c.compatible);
    // The covers are tried only where the mother has as many loci as the son. The case "the son's
    // loci alone are examined" gives the parents two loci against the son's one, so it goes
    // through checkCompatibility alone.
    if (c.son.genotype().size() == c.mother.genotype().size()) {
      EXPECT_EQ(throughCovers(c.son, c.mother, c.father), c.compatible);
      EXPECT_EQ(throughCovers(c.son, c.father, c.mother), c.compatible);
    }
  }
}

// Per-component tolerances: the first bounds the son's first allele, the second its second.
TEST_F(CompatibilityTest, EachSonAlleleHasItsOwnTolerance) {
  Son s = son(1, {150, 160}, 0);
  // 153 is 3 from the son's 150, just inside the first tolerance. 163 is also 3 from his 160, but
  // the second tolerance is 0, so the same gap fails there.
  s.sphere.radius = Par{3, 0};
  EXPECT_TRUE(checkCompatibility(s, parent(1, {153, 1}), parent(2001, {160, 2})));
  EXPECT_FALSE(checkCompatibility(s, parent(1, {150, 1}), parent(2001, {163, 2})));
  EXPECT_TRUE(throughCovers(s, parent(1, {153, 1}), parent(2001, {160, 2})));
  EXPECT_FALSE(throughCovers(s, parent(1, {150, 1}), parent(2001, {163, 2})));
}

// Random trios near compatibility, so that both outcomes occur at every length; the covers must
// give what the locus-by-locus check gives, words and partial words included.
TEST_F(CompatibilityTest, CoversAgreeWithTheCheck) {
  std::mt19937 random(7321u);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  // Out of 20 draws, one on average is missing, one invalid, and the rest are even sizes from 100
  // to 140, close enough together for chance matches within the larger tolerances.
  auto allele = [&]() {
    const int kind = pick(0, 19);
    if (kind == 0) return MISSING;
    if (kind == 1) return INV;
    return 100 + 2 * pick(0, 20);
  };
  // The 0 stands twice and so is drawn twice as often. With -3 or -1 no locus can pass, so those
  // trials are compatible only when there are no loci.
  const std::vector<int> tolerances = {-3, -1, 0, 0, 1, 2, 3, 5, 10};
  // The lengths lie on both sides of 64, the number of bits in a word of a cover, and 0 checks
  // that an empty genotype still gives an answer.
  for (std::size_t nLoci : {0u, 1u, 63u, 64u, 65u, 130u}) {
    SCOPED_TRACE(std::to_string(nLoci) + " loci");
    int agreeingTrue = 0;
    int agreeingFalse = 0;
    for (int trial = 0; trial < 400; ++trial) {
      const int tolerance = tolerances[static_cast<std::size_t>(pick(0, 8))];
      Son s;
      s.sphere.radius = Par{tolerance, tolerance};
      Progenitor mother;
      // The chance that a parent's allele deviates is 2 in 2n + 1 for n loci. At 65 loci that is 2
      // in 131, about one deviation per parent in a whole trio; a fixed chance per locus would
      // leave hardly any long trio compatible.
      Progenitor father;
      // Each locus deviates with a small chance, so that long genotypes still pass sometimes.
      const int deviation = std::max(1, static_cast<int>(nLoci) * 2);
      for (std::size_t k = 0; k < nLoci; ++k) {
        const Par locus{allele(), allele()};
        s.sphere.center.push_back(locus);
        // A coin decides which of the son's alleles each parent passes on, so neither form of the
        // rule can rely on the first one coming from the mother.
        const bool firstToMother = pick(0, 1) == 0;
        int toMother = firstToMother ? locus.first : locus.second;
        int toFather = firstToMother ? locus.second : locus.first;
        // Only a positive size can be moved by up to 12; a code such as -99 would turn into a
        // meaningless number, so it is replaced by a fresh draw.
        if (pick(0, deviation) < 2) toMother = toMother > 0 ? toMother + pick(-12, 12) : allele();
        if (pick(0, deviation) < 2) toFather = allele();
        Par m{toMother, allele()};
        Par f{allele(), toFather};
        // The passed allele would otherwise always stand first in the mother and second in the
        // father.
        if (pick(0, 1) == 0) std::swap(m.first, m.second);
        if (pick(0, 1) == 0) std::swap(f.first, f.second);
        mother.sphere.center.push_back(m);
        father.sphere.center.push_back(f);
      }
      const bool expected = checkCompatibility(s, mother, father);
      SCOPED_TRACE("trial " + std::to_string(trial) + ", tolerance " + std::to_string(tolerance));
      ASSERT_EQ(throughCovers(s, mother, father), expected);
      ASSERT_EQ(throughCovers(s, father, mother), expected);
      (expected ? agreeingTrue : agreeingFalse)++;
    }
    // The generator must reach both answers where both are possible.
    EXPECT_GT(agreeingTrue, 0);
    // Without loci every trio is compatible, so a false answer is asked for only from one locus
    // up.
    if (nLoci > 0) {
      EXPECT_GT(agreeingFalse, 0);
    }
  }
}

// One TrioTest serves many pairs: covers computed once give every pair its own answer.
TEST_F(CompatibilityTest, OneTrioTestForManyPairs) {
  const Son s = son(1, {150, 160, 200, 210}, 0);
  const std::vector<Progenitor> mothers = {parent(1, {150, 1, 200, 2}), parent(2, {160, 3, 4, 210}),
                                           parent(3, {5, 6, 200, 210})};
  const std::vector<Progenitor> fathers = {parent(2001, {160, 7, 210, 8}),
                                           parent(2002, {150, 9, 200, 10})};
  const TrioTest test(s);
  // One flat array holds a cover per mother, width() words each, so the cover of mother i starts
  // at i times width(). The fathers' array is laid out the same way.
  std::vector<std::uint64_t> mc(mothers.size() * test.width());
  std::vector<std::uint64_t> fc(fathers.size() * test.width());
  for (std::size_t i = 0; i < mothers.size(); ++i) test.cover(mothers[i], &mc[i * test.width()]);
  for (std::size_t i = 0; i < fathers.size(); ++i) test.cover(fathers[i], &fc[i * test.width()]);
  int passing = 0;
  // At tolerance 0 mother 1 gives 150 and 200, which leaves 160 and 210 for the father, and only
  // 2001 has both. Mother 2 gives 160 and 210 and needs father 2002. Mother 3 holds 5 and 6 at the
  // first locus and explains neither 150 nor 160 there; no father makes up for her, since none
  // carries both.
  for (std::size_t m = 0; m < mothers.size(); ++m) {
    for (std::size_t f = 0; f < fathers.size(); ++f) {
      SCOPED_TRACE("mother " + std::to_string(mothers[m].id) + ", father " +
                   std::to_string(fathers[f].id));
      const bool expected = checkCompatibility(s, mothers[m], fathers[f]);
      EXPECT_EQ(test.compatible(&mc[m * test.width()], &fc[f * test.width()]), expected);
      passing += expected ? 1 : 0;
    }
  }
  // Mother 1 with father 2001, mother 2 with father 2002.
  EXPECT_EQ(passing, 2);
}

}  // namespace
