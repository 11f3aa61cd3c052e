// Identical genotypes and the offspring no confidence level can vouch for.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/bestTable.h"
#include "model/tables.h"
#include "stats/doubtfulSamples.h"
#include "stats/sampleIdentity.h"

namespace {

using Rows = std::vector<std::vector<int>>;
// The marker for an allele not typed. Tests below put it on one allele or on both of a locus, and
// either way the locus counts as untyped.
constexpr int M = MISSING_VALUE;

// Every pair of rows compared at every locus: the rule of sampleIdentity.h without its index.
std::vector<IdentityPair> everyPair(const Rows& parents, const Rows& sons, std::size_t nLoci) {
  // Signed arithmetic from here on, so that the differences below cannot wrap round as they would
  // in std::size_t.
  const int loci = static_cast<int>(nLoci);
  if (loci < IDENTITY_MIN_LOCI) return {};
  // Four fifths of the loci, rounded up by the added 4: 10 loci give 44 / 5 = 8, 12 give 52 / 5 =
  // 10 where 80% would be 9.6, and 5 give 24 / 5 = 4.
  const int shared = (4 * loci + 4) / 5;
  // The sum is taken before the comparison, and the comparison before the choice. At 10 loci it is
  // 1 + 2 + 1 = 4, not above 10, so one mismatch is allowed; it passes `loci` only when `shared`
  // is below 2.
  const int allowed = 1 + (loci - shared) + 1 > loci ? 0 : 1;
  // Rows are held by pointer, so both tables must stay unchanged while this list is in use.
  // Parents go in before sons, which fixes the order of the result: a parent comes first in its
  // pair with an offspring, and expectSame compares position by position.
  std::vector<std::pair<SampleRow, const std::vector<int>*>> all;
  for (std::size_t i = 0; i < parents.size(); ++i) all.push_back({{true, i}, &parents[i]});
  for (std::size_t i = 0; i < sons.size(); ++i) all.push_back({{false, i}, &sons[i]});
  std::vector<IdentityPair> pairs;
  for (std::size_t a = 0; a < all.size(); ++a) {
    // Starting past `a` keeps a row from being paired with itself and lists each pair once.
    for (std::size_t b = a + 1; b < all.size(); ++b) {
      const std::vector<int>& x = *all[a].second;
      const std::vector<int>& y = *all[b].second;
      int compared = 0;
      int mismatches = 0;
      for (std::size_t k = 0; k < nLoci; ++k) {
        // One missing allele in either row takes the whole locus out: it adds neither to
        // `compared` nor to `mismatches`, so missing data can only cost a pair through the
        // `shared` threshold.
        if (x[2 * k] == M || x[2 * k + 1] == M || y[2 * k] == M || y[2 * k + 1] == M) continue;
        ++compared;
        // The two alleles have no order: 103/123 equals 123/103. A locus that shares just one
        // allele, such as 100/120 against 100/140, is a full mismatch.
        const bool same = (x[2 * k] == y[2 * k] && x[2 * k + 1] == y[2 * k + 1]) ||
                          (x[2 * k] == y[2 * k + 1] && x[2 * k + 1] == y[2 * k]);
        mismatches += !same;
      }
      if (compared >= shared && mismatches <= allowed) {
        pairs.push_back({all[a].first, all[b].first, compared, mismatches});
      }
    }
  }
  return pairs;
}

// A difference in length ends this helper before the loop can index past the shorter list. The
// assertion returns from here only, so the calling test goes on to its next case.
void expectSame(const std::vector<IdentityPair>& got, const std::vector<IdentityPair>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].first, want[i].first);
    EXPECT_EQ(got[i].second, want[i].second);
    EXPECT_EQ(got[i].compared, want[i].compared);
    EXPECT_EQ(got[i].mismatches, want[i].mismatches);
  }
}

// A ten-locus genotype: locus k holds 100 + k and 120 + k, but where `changes` say otherwise.
std::vector<int> genotype(std::vector<std::pair<std::size_t, std::pair<int, int>>> changes = {},
                          int id = 0) {
  // Rows without an id hold 20 values, as offspring rows do; a nonzero `id` is appended as value
  // 21, as in the parents' rows.
  std::vector<int> row;
  for (int k = 0; k < 10; ++k) {
    row.push_back(100 + k);
    row.push_back(120 + k);
  }
  // A change replaces both alleles of its locus, so the one that is to stay must be repeated: {0,
  // {100, 140}} keeps 100 and turns 120 into 140.
  for (const auto& [k, alleles] : changes) {
    row[2 * k] = alleles.first;
    row[2 * k + 1] = alleles.second;
  }
  if (id != 0) row.push_back(id);
  return row;
}

// The second parent differs from genotype() at loci 4 and 7. Two mismatches are one too many, so
// it pairs with neither mother 1 nor an offspring of these cases, and at most one pair can come
// back.
TEST(SampleIdentity, PairsWithinAndAcrossTheTablesByTheRule) {
  struct Case {
    const char* label;
    std::vector<int> offspring;  // beside mother 1, whose genotype is genotype()
    int compared;                // 0: no pair
    int mismatches;
  };
  const Case cases[] = {
      {"the same genotype", genotype(), 10, 0},
      {"alleles written the other way round", genotype({{3, {123, 103}}}), 10, 0},
      {"one locus differs", genotype({{0, {100, 140}}}), 10, 1},
      {"two loci differ", genotype({{0, {100, 140}}, {5, {105, 141}}}), 0, 0},
      {"two loci untyped, one differs: 8 of 10 typed in both",
       genotype({{1, {M, M}}, {2, {M, 122}}, {9, {109, 150}}}), 8, 1},
      {"three loci untyped: fewer than 80% typed in both",
       genotype({{1, {M, M}}, {2, {M, M}}, {3, {M, M}}}), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Rows parents = {genotype({}, 1), genotype({{4, {150, 152}}, {7, {150, 152}}}, 2000)};
    const std::vector<IdentityPair> pairs = identicalGenotypes(parents, {c.offspring}, 10, 1);
    // Zero loci compared stands for no pair at all, so there is no first element to look at.
    if (c.compared == 0) {
      EXPECT_TRUE(pairs.empty());
      continue;
    }
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, (SampleRow{true, 0}));
    EXPECT_EQ(pairs[0].second, (SampleRow{false, 0}));
    EXPECT_EQ(pairs[0].compared, c.compared);
    EXPECT_EQ(pairs[0].mismatches, c.mismatches);
  }
  // Two offspring typed alike, one of them twice over: every pair once, parents first.
  const Rows sons = {genotype({{6, {150, 150}}}), genotype(), genotype({{6, {150, 150}}})};
  // Sons 0 and 2 are alike and differ from the mother and from son 1 at locus 6 only. Four rows
  // give six pairs, each within the one mismatch allowed, with 0 where the two rows are equal.
  expectSame(identicalGenotypes({genotype({}, 1)}, sons, 10, 3), {{{true, 0}, {false, 0}, 10, 1},
                                                                  {{true, 0}, {false, 1}, 10, 0},
                                                                  {{true, 0}, {false, 2}, 10, 1},
                                                                  {{false, 0}, {false, 1}, 10, 1},
                                                                  {{false, 0}, {false, 2}, 10, 0},
                                                                  {{false, 1}, {false, 2}, 10, 1}});
}

// Few alleles, much missing data and planted copies with a change or two: the index finds what
// comparing every pair finds, on any number of threads and for panels of any size.
TEST(SampleIdentity, FindsWhatComparingEveryPairFinds) {
  // Panels of 1, 2 and 4 loci must give no pairs; from 5 loci on there must be some, as checked
  // below.
  for (const std::size_t nLoci : {1u, 2u, 4u, 5u, 8u, 12u, 20u}) {
    SCOPED_TRACE(nLoci);
    // Seeding with the panel size gives each size its own data and the same data on every run, so
    // a failure can be repeated.
    std::mt19937 random(static_cast<unsigned>(nLoci));
    const auto draw = [&](std::size_t n) {
      return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
    };
    const auto row = [&] {
      std::vector<int> r;
      for (std::size_t k = 0; k < nLoci; ++k) {
        // One locus in ten is missing, on both alleles together. With three alleles to draw from,
        // unrelated rows often agree by chance.
        const bool missing = draw(10) == 0;
        r.push_back(missing ? M : 100 + draw(3));
        r.push_back(missing ? M : 100 + draw(3));
      }
      return r;
    };
    Rows parents;
    Rows sons;
    for (int i = 0; i < 60; ++i) parents.push_back(row());
    for (int i = 0; i < 200; ++i) {
      // Every fifth son is a copy: of a parent when i ends in 0, else of an earlier son. The first
      // of the latter is i = 5, when five sons are there to draw from, so draw is not called with
      // 0.
      if (i % 5 == 0) {
        std::vector<int> copy =
            i % 10 == 0 ? parents[draw(parents.size())] : sons[draw(sons.size())];
        copy.resize(2 * nLoci);
        // None, one or two changes, so copies fall on both sides of the one mismatch allowed. A
        // change may hit the same locus again or draw the old alleles.
        for (int changes = draw(3); changes > 0; --changes) {
          const std::size_t k = draw(nLoci);
          copy[2 * k] = draw(2) == 0 ? M : 100 + draw(3);
          copy[2 * k + 1] = copy[2 * k] == M ? M : 100 + draw(3);
        }
        sons.push_back(copy);
      } else {
        sons.push_back(row());
      }
    }
    // Ids are added after the copying, since a son copied from a parent must not carry one.
    for (std::size_t i = 0; i < parents.size(); ++i)
      parents[i].push_back(2000 + static_cast<int>(i));
    const std::vector<IdentityPair> want = everyPair(parents, sons, nLoci);
    // Keeps the comparison below from passing on two empty lists at 5 loci or more.
    EXPECT_EQ(want.empty(), nLoci < 5u);
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(threads);
      expectSame(identicalGenotypes(parents, sons, nLoci, threads), want);
    }
  }
}

TEST(SampleIdentity, DoubtfulOffspringGetNoLevelAndTheUntypedNoParent) {
  // Two mothers and two fathers of distinct genotypes; the offspring typed at every locus, at
  // none, at one, and as mother 2 again.
  const Rows parents = {genotype({}, 1), genotype({{0, {140, 142}}, {1, {141, 143}}}, 2),
                        genotype({{2, {150, 152}}, {3, {151, 153}}}, 2000),
                        genotype({{4, {160, 162}}, {5, {161, 163}}}, 2001)};
  // Ten loci of two alleles, all missing; `oneLocus` then gets alleles at locus 0 alone.
  std::vector<int> untyped(20, M);
  std::vector<int> oneLocus(20, M);
  oneLocus[0] = 100;
  oneLocus[1] = 150;
  const Rows sons = {genotype({{0, {100, 150}},
                               {1, {101, 151}},
                               {2, {150, 160}},
                               {3, {151, 161}},
                               {4, {102, 160}},
                               {5, {103, 161}}}),
                     untyped, oneLocus, genotype({{0, {140, 142}}, {1, {141, 143}}})};
  // Doubts count offspring from 0 and come in that order. Son 0 has none, so the three entries are
  // sons 1 to 3.
  const std::vector<SampleDoubt> doubts =
      doubtfulOffspring(parents, sons, 10, 2, identicalGenotypes(parents, sons, 10, 1), 1);
  ASSERT_EQ(doubts.size(), 3u);
  EXPECT_EQ(doubts[0].offspring, 1u);
  EXPECT_EQ(doubts[0].kind, DoubtKind::untyped);
  EXPECT_EQ(doubts[1].offspring, 2u);
  EXPECT_EQ(doubts[1].kind, DoubtKind::fewLoci);
  // rfind from position 0 tests for a prefix, which leaves the digits of the probability open.
  EXPECT_EQ(doubts[1].why.rfind("typed at 1 of 10 loci, too few to tell its 2 candidate mothers "
                                "apart: an unrelated one passes them with probability 0.",
                                0),
            0u)
      << doubts[1].why;
  EXPECT_EQ(doubts[2].offspring, 3u);
  EXPECT_EQ(doubts[2].kind, DoubtKind::identical);
  EXPECT_EQ(doubts[2].why,
            "its genotype is mother 2's at 10 of the 10 loci typed in both: one individual typed "
            "twice, a parent typed again among the offspring, or a mix-up");

  // Four equally confident rows, so that any difference after markDoubtful comes from the doubts.
  // Rows number offspring from 1, doubts from 0: rows[1] is offspring 2, the untyped one.
  std::vector<BestRow> rows(4);
  for (int i = 0; i < 4; ++i) {
    rows[i].offspring = i + 1;
    rows[i].mother = 2;
    rows[i].father = 2000;
    rows[i].posterior = 0.99;
    rows[i].offsets = std::vector<int>(10, 0);
  }
  markDoubtful(rows, doubts);
  const Thresholds thresholds;
  EXPECT_EQ(confidenceOf(rows[0], thresholds), "strict");
  for (int i = 1; i < 4; ++i) EXPECT_EQ(confidenceOf(rows[i], thresholds), "") << i;
  // The untyped offspring loses its parents, posterior and offsets, while the one identical to
  // mother 2 loses only its level.
  EXPECT_EQ(rows[1].mother, 0);
  EXPECT_EQ(rows[1].father, 0);
  EXPECT_EQ(rows[1].posterior, 0);
  EXPECT_TRUE(rows[1].offsets.empty());
  EXPECT_EQ(rows[3].mother, 2);  // named, but not vouched for
}

}  // namespace
