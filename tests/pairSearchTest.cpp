#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assign/compatibility.h"
#include "assign/pairSearch.h"
#include "support.h"

using namespace support;

namespace {

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Pairs asPairs(const std::vector<RankPair>& pairs) {
  Pairs result;
  for (const RankPair& p : pairs) result.emplace_back(p.mother, p.father);
  return result;
}

// Every pair through TrioTest::compatible, in rank order: what the grouping must reproduce.
Pairs everyPair(const TrioTest& test, const std::vector<std::uint64_t>& mothers,
                const std::vector<std::uint64_t>& fathers) {
  const std::size_t width = test.width();
  Pairs result;
  for (std::size_t m = 0; m * width < mothers.size(); ++m) {
    for (std::size_t f = 0; f * width < fathers.size(); ++f) {
      if (test.compatible(&mothers[m * width], &fathers[f * width])) result.emplace_back(m, f);
    }
  }
  return result;
}

std::size_t distinct(const std::vector<std::uint64_t>& covers, std::size_t width) {
  std::set<std::vector<std::uint64_t>> seen;
  for (std::size_t at = 0; at < covers.size(); at += width) {
    seen.emplace(covers.begin() + static_cast<std::ptrdiff_t>(at),
                 covers.begin() + static_cast<std::ptrdiff_t>(at + width));
  }
  return seen.size();
}

// Covers drawn from a small pool, so that many candidates share one, with the loci's bits set
// with probability `density`: high densities make most pairs compatible, low ones few.
class CoverMaker {
 public:
  CoverMaker(unsigned seed, std::size_t nLoci) : random(seed), loci(nLoci) {}

  std::vector<std::uint64_t> make(std::size_t count, std::size_t pool, double density) {
    const std::size_t width = 2 * ((loci + 63) / 64);
    std::vector<std::vector<std::uint64_t>> kinds(pool, std::vector<std::uint64_t>(width, 0));
    for (std::vector<std::uint64_t>& cover : kinds) {
      for (std::size_t k = 0; k < loci; ++k) {
        for (std::size_t side = 0; side < 2; ++side) {
          if (std::bernoulli_distribution(density)(random)) {
            cover[2 * (k / 64) + side] |= std::uint64_t{1} << (k % 64);
          }
        }
      }
    }
    std::vector<std::uint64_t> covers;
    for (std::size_t i = 0; i < count; ++i) {
      const std::vector<std::uint64_t>& kind =
          kinds[std::uniform_int_distribution<std::size_t>(0, pool - 1)(random)];
      covers.insert(covers.end(), kind.begin(), kind.end());
    }
    return covers;
  }

 private:
  std::mt19937 random;
  std::size_t loci;
};

TEST(PairSearch, SamePairsAsTestingEveryPairInRankOrder) {
  struct Shape {
    std::size_t nLoci;
    std::size_t mothers;
    std::size_t fathers;
    std::size_t pool;
    double density;
  };
  // Pools of one (all interchangeable), small pools, and pools larger than the lists (all
  // distinct); densities from nearly nothing compatible to nearly everything; 70 loci take two
  // words per side.
  const std::vector<Shape> shapes = {
      {3, 40, 50, 1, 0.9},    {3, 40, 50, 4, 0.7},      {3, 200, 300, 6, 0.8},
      {5, 60, 400, 3, 0.75},  {2, 1, 1, 1, 0.5},        {6, 120, 90, 500, 0.85},
      {70, 80, 80, 5, 0.99},  {70, 50, 60, 200, 0.98},  {4, 300, 30, 2, 0.6},
      {1, 25, 25, 2, 0.5},    {12, 500, 500, 20, 0.93}, {6, 100, 400, 40, 0.7},
      {8, 50, 300, 100, 0.72}};
  PairSearch search;  // reused, as the run reuses it from son to son
  std::size_t compatible = 0;
  unsigned seed = 7;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.nLoci) + " loci, " + std::to_string(shape.mothers) + " x " +
                 std::to_string(shape.fathers) + ", pool " + std::to_string(shape.pool));
    CoverMaker maker(++seed, shape.nLoci);
    const Son offspring(Punto(shape.nLoci));
    const TrioTest test(offspring);
    const std::vector<std::uint64_t> mothers = maker.make(shape.mothers, shape.pool, shape.density);
    const std::vector<std::uint64_t> fathers = maker.make(shape.fathers, shape.pool, shape.density);
    std::vector<RankPair> found = {{9, 9}};  // appended to, not cleared
    search.run(test, mothers.data(), shape.mothers, fathers.data(), shape.fathers, found);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().mother, 9u);
    found.erase(found.begin());
    const Pairs expected = everyPair(test, mothers, fathers);
    EXPECT_EQ(asPairs(found), expected);
    compatible += expected.size();

    // Each pair of distinct covers is tested once.
    const PairSearch::Trace& trace = search.trace();
    EXPECT_EQ(trace.motherCovers, distinct(mothers, test.width()));
    EXPECT_EQ(trace.fatherCovers, distinct(fathers, test.width()));
    EXPECT_EQ(trace.coverTests, trace.motherCovers * trace.fatherCovers);
  }
  EXPECT_GT(compatible, 0u);
}

TEST(PairSearch, NoCandidateOfOneSexGivesNothing) {
  const Son offspring(Punto(2));
  const TrioTest test(offspring);
  const std::vector<std::uint64_t> covers(2 * test.width(), ~std::uint64_t{0});
  PairSearch search;
  std::vector<RankPair> found;
  search.run(test, covers.data(), 2, covers.data(), 0, found);
  search.run(test, covers.data(), 0, covers.data(), 2, found);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(search.trace().coverTests, 0u);
}

// Ten thousand interchangeable candidates of each sex that form no trio cost one cover test.
TEST(PairSearch, InterchangeableCandidatesCostOneTest) {
  const Son offspring(Punto(1));
  const TrioTest test(offspring);
  // Both explain the son's first allele only.
  const std::vector<std::uint64_t> covers(10000 * test.width(), 0);
  std::vector<std::uint64_t> firstOnly = covers;
  for (std::size_t at = 0; at < firstOnly.size(); at += test.width()) firstOnly[at] = 1;
  PairSearch search;
  std::vector<RankPair> found;
  search.run(test, firstOnly.data(), 10000, firstOnly.data(), 10000, found);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(search.trace().coverTests, 1u);
}

}  // namespace
