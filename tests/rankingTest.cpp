#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "model/individuo.h"
#include "support.h"

using namespace support;

namespace {

class RankingTest : public MissingCodeTest {};

Progenitor ranked(int id, std::int64_t spread) {
  Progenitor p = parent(id, {100, 100});
  p.spread = spread;
  return p;
}

// A son with candidates of both sexes, the fathers with smaller spreads than any mother.
Son bothSexes() {
  Son s = son(1, {100, 100});
  s.mIncluded = {ranked(11, 12), ranked(12, 4)};
  s.mSemiIncluded = {ranked(13, 4), ranked(14, 0)};
  s.pIncluded = {ranked(2001, 3), ranked(2002, -1)};
  s.pSemiIncluded = {ranked(2003, -5)};
  return s;
}

TEST_F(RankingTest, EqualSpreadsKeepInsideBeforeHalf) {
  EXPECT_EQ(idsOf(bothSexes().selectBestD3("M")), (std::vector<int>{14, 12, 13, 11}));
}

TEST_F(RankingTest, RoleSelectsTheSex) {
  const Son s = bothSexes();
  const std::vector<std::pair<std::string, std::vector<int>>> cases = {
      {"M", {14, 12, 13, 11}},
      {"P", {2003, 2002, 2001}},
      {"m", {}},
      {"MM", {}},
      {"", {}},
      {"Px", {}},
      {"p", {}},
      {"MIncluded", {}},
  };
  for (const auto& [role, expected] : cases) {
    SCOPED_TRACE("role \"" + role + "\"");
    EXPECT_EQ(idsOf(s.selectBestD3(role)), expected);
  }
}

TEST_F(RankingTest, OnlyHalfInsideOrNone) {
  Son s = son(1, {100, 100});
  s.pSemiIncluded = {ranked(2001, 8), ranked(2002, 2), ranked(2003, 8)};
  EXPECT_EQ(idsOf(s.selectBestD3("P")), (std::vector<int>{2002, 2001, 2003}));
  EXPECT_TRUE(s.selectBestD3("M").empty());
}

// Past 16 entries a plain introsort may reorder equal keys; the ranking keeps them in list
// order, inside before half, at every length.
TEST_F(RankingTest, StableBeyondSixteenEntries) {
  for (std::size_t count : {17u, 40u, 200u}) {
    SCOPED_TRACE(std::to_string(count) + " entries");
    Son s = son(1, {100, 100});
    // (spread, half, position) is the order a stable sort must give.
    std::vector<std::tuple<std::int64_t, int, int>> keys;
    for (std::size_t i = 0; i < count; ++i) {
      const int id = static_cast<int>(i) + 1;
      const std::int64_t spread = static_cast<std::int64_t>((i * 7) % 3);
      const bool half = i % 2 == 1;
      (half ? s.mSemiIncluded : s.mIncluded).push_back(ranked(id, spread));
      keys.emplace_back(spread, half ? 1 : 0, id);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<int> expected;
    for (const auto& key : keys) expected.push_back(std::get<2>(key));
    EXPECT_EQ(idsOf(s.selectBestD3("M")), expected);
  }
}

// The entries are whole copies: flags and genotype travel with them.
TEST_F(RankingTest, RankedEntriesCarryTheirFlagsAndGenotype) {
  Son s = bothSexes();
  s.mIncluded[0].included = true;
  s.mIncluded[0].totalMatch = true;
  s.mSemiIncluded[1].semiIncluded = true;
  const std::vector<Progenitor> mothers = s.selectBestD3("M");
  ASSERT_EQ(idsOf(mothers), (std::vector<int>{14, 12, 13, 11}));
  EXPECT_TRUE(mothers[0].semiIncluded);
  EXPECT_TRUE(mothers[3].included);
  EXPECT_TRUE(mothers[3].totalMatch);
  EXPECT_EQ(mothers[3].genotype().size(), 1u);
}

TEST_F(RankingTest, SpreadOrderAlsoForExtremeSpreads) {
  Son s = son(1, {100, 100});
  // Spreads past 32 bits, as extreme alleles give; a narrowing comparison would misorder them.
  s.pIncluded = {ranked(2001, 4294967296LL), ranked(2002, 1), ranked(2003, 2147483648LL)};
  EXPECT_EQ(idsOf(s.selectBestD3("P")), (std::vector<int>{2002, 2003, 2001}));
}

}  // namespace
