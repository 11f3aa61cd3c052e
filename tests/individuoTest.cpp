/*
 * Checks the value types behind a parentage record: how the spread of a genotype is summed, what a
 * newly built record holds, how a Son picks one of its four parent lists, and that copies share no
 * state. The SonWithLists fixture fills each list with parents of distinct ids, so a test can tell
 * from the ids alone which list it got. The copy tests use alter to change one object and
 * expectUnaltered to read the other against the fixture's values, so SetUp and these two helpers
 * must change together.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "model/genotype.h"
#include "model/individuo.h"
#include "support.h"

using namespace support;

namespace {

TEST(Spread, SumsAbsoluteAlleleDifferencesAsStored) {
  // INT_MAX minus INT_MIN is 2147483647 + 2147483648, which overflows a 32-bit int, so both the
  // difference and the sum over loci need 64 bits.
  const std::int64_t extreme = 4294967295;
  // Missing codes get no special treatment: 150 with -99 counts 150 + 99 = 249, while two -99 at
  // one locus cancel to 0. In the first case the loci give 4 + 0 + 4 = 8.
  const std::vector<std::tuple<const char*, Punto, std::int64_t>> cases = {
      {"differences summed over loci", punto({120, 124, 200, 200, 130, 126}), 8},
      {"missing at every locus", punto({-99, -99, -99, -99}), 0},
      {"one allele missing", punto({150, -99}), 249},
      {"invalid allele kept", punto({INVALID_ALLELE, 100}), 100100},
      {"no loci", Punto{}, 0},
      {"int extremes", punto({INT_MAX, INT_MIN}), extreme},
      {"int extremes reversed", punto({INT_MIN, INT_MAX}), extreme},
      {"two extreme loci", punto({INT_MAX, INT_MIN, INT_MIN, INT_MAX}), 2 * extreme},
  };
  for (const auto& [label, genotype, expected] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(spreadOf(genotype), expected);
    EXPECT_EQ(Individuo(genotype).spread, expected);
  }
}

TEST(IndividuoRecord, ConstructionCopiesGenotypeWithZeroRadius) {
  Punto genotype = punto({124, 120, 200, 204});
  const Progenitor p(genotype, 1001);
  // Changes the caller's genotype after construction; the 124 read back below shows that the
  // record holds its own copy, with the alleles in the order given.
  genotype[0].first = 1;
  ASSERT_EQ(p.genotype().size(), 2u);
  EXPECT_EQ(p.genotype()[0].first, 124);
  EXPECT_EQ(p.genotype()[0].second, 120);
  EXPECT_EQ(p.id, 1001);
  EXPECT_FALSE(p.hasMissing);
  EXPECT_EQ(p.radius().first, 0);
  EXPECT_EQ(p.radius().second, 0);
  EXPECT_FALSE(p.radius().sorted || p.radius().reservedA || p.radius().reservedB);
  EXPECT_FALSE(p.included || p.semiIncluded || p.reservedFlag || p.assigned || p.totalMatch);
  EXPECT_EQ(p.reservedValue, 0);

  const Son s;
  EXPECT_TRUE(s.genotype().empty());
  EXPECT_EQ(s.id, 0);
  EXPECT_EQ(s.spread, 0);
  EXPECT_TRUE(s.isEmpty());
}

TEST(SonRecord, IsEmptyUntilAnyListHoldsAParent) {
  EXPECT_TRUE(son(1, {120, 124}).isEmpty());
  const std::vector<std::pair<const char*, std::vector<Progenitor> Son::*>> lists = {
      {"mIncluded", &Son::mIncluded},
      {"mSemiIncluded", &Son::mSemiIncluded},
      {"pIncluded", &Son::pIncluded},
      {"pSemiIncluded", &Son::pSemiIncluded},
  };
  for (const auto& [label, list] : lists) {
    SCOPED_TRACE(label);
    Son s = son(1, {120, 124});
    (s.*list).push_back(parent(1001, {120, 124}));
    EXPECT_FALSE(s.isEmpty());
  }
}

class SonWithLists : public ::testing::Test {
 protected:
  void SetUp() override {
    s = son(1, {120, 124}, 2);
    s.mIncluded = {parent(1, {120, 124}), parent(11, {120, 126})};
    s.mSemiIncluded = {parent(2, {120, 130})};
    s.pIncluded = {parent(3, {122, 124})};
    s.pSemiIncluded = {parent(4, {130, 124}), parent(44, {140, 124})};
  }
  Son s;
};

TEST_F(SonWithLists, GetVectorChoosesByTheFirstTwoCharacters) {
  // Two characters settle the choice, so MIxyz reads as MI, while a single M, a lower-case letter
  // among the first two or a leading space gives an empty list.
  const std::vector<std::pair<std::string, std::vector<int>>> cases = {
      {"MIncluded", {1, 11}},
      {"MI", {1, 11}},
      {"MIxyz", {1, 11}},
      {"MSemiIncluded", {2}},
      {"MS", {2}},
      {"PIncluded", {3}},
      {"PSemiIncluded", {4, 44}},
      {"PS", {4, 44}},
      {"M", {}},
      {"P", {}},
      {"", {}},
      {"mIncluded", {}},
      {"Mi", {}},
      {"SIncluded", {}},
      {"SI", {}},
      {" MI", {}},
  };
  for (const auto& [label, expected] : cases) {
    SCOPED_TRACE("label '" + label + "'");
    EXPECT_EQ(idsOf(s.getVector(label)), expected);
  }
}

// Changes every owned part of `s`: genotype, radius, a listed parent's flags and genotype, a list.
void alter(Son& s) {
  s.sphere.center[0].first = 999;
  s.sphere.radius.first = 77;
  s.mIncluded[0].assigned = true;
  s.mIncluded[0].sphere.center[0].second = 888;
  s.pSemiIncluded.clear();
  s.mSemiIncluded.push_back(parent(6, {1, 2}));
}

void expectUnaltered(const Son& s) {
  EXPECT_EQ(s.genotype()[0].first, 120);
  EXPECT_EQ(s.radius().first, 2);
  EXPECT_FALSE(s.mIncluded[0].assigned);
  EXPECT_EQ(s.mIncluded[0].genotype()[0].second, 124);
  EXPECT_EQ(idsOf(s.pSemiIncluded), (std::vector<int>{4, 44}));
  EXPECT_EQ(idsOf(s.mSemiIncluded), (std::vector<int>{2}));
}

TEST_F(SonWithLists, CopiesAreIndependent) {
  {
    SCOPED_TRACE("copy construction");
    Son copy(s);
    alter(copy);
    expectUnaltered(s);
  }
  {
    SCOPED_TRACE("copy assignment");
    Son copy;
    copy = s;
    alter(copy);
    expectUnaltered(s);
  }
  {
    SCOPED_TRACE("original changed after copying");
    Son copy(s);
    // This step alters the fixture's own object, so it has to come last: the blocks above compare
    // s with its initial values.
    alter(s);
    expectUnaltered(copy);
  }
}

TEST(ProgenitorRecord, CopiesKeepIndependentFlagsAndGenotypes) {
  const Progenitor original = parent(1001, {120, 124, 200, 204});
  Son a = son(1, {120, 124, 200, 204});
  Son b = son(2, {120, 124, 200, 204});
  // Both lists receive the same parent, yet flags belong to the entry, so marking it included for
  // one offspring must not mark it for the other.
  a.mIncluded.push_back(original);
  b.mSemiIncluded.push_back(original);
  a.mIncluded[0].included = true;
  a.mIncluded[0].totalMatch = true;
  a.mIncluded[0].sphere.center[1].first = 1;
  b.mSemiIncluded[0].semiIncluded = true;

  EXPECT_FALSE(b.mSemiIncluded[0].included);
  EXPECT_FALSE(b.mSemiIncluded[0].totalMatch);
  EXPECT_EQ(b.mSemiIncluded[0].genotype()[1].first, 200);
  EXPECT_FALSE(a.mIncluded[0].semiIncluded);
  EXPECT_FALSE(original.included || original.semiIncluded || original.totalMatch);
  EXPECT_EQ(original.genotype()[1].first, 200);
}

}  // namespace
