/*
 * Checks that matings turns each son's candidate mothers and fathers into one Family for each pair
 * that together explains the son's genotype, appended to the caller's vector. Candidates sit in
 * four lists, inside and half-inside for each sex; both lists of a sex are ranked together by
 * spread, and in the result fathers vary fastest under each mother. trios() cuts families down to
 * ids for the order checks, while describe() turns whole records into text to show that the sons
 * passed in stay unchanged. The last test sends simulated cohorts through a second route,
 * classifyCohort and findTrios, and expects the same trios in the same order.
 */
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/matings.h"
#include "assign/trioSearch.h"
#include "input/data.h"
#include "model/family.h"
#include "model/individuo.h"
#include "model/trios.h"
#include "simulate/cohortText.h"
#include "support.h"

using namespace support;

namespace {

class MatingsTest : public MissingCodeTest {};

using Trio = std::tuple<int, int, int>;  // son, mother, father

// Keeps the order of the families, so comparing two such lists checks rank order as well as
// membership.
std::vector<Trio> trios(const std::vector<Family>& families) {
  std::vector<Trio> result;
  for (const Family& f : families) result.emplace_back(f.son.id, f.mother.id, f.father.id);
  return result;
}

// Spread is the rank key in these tests, smaller first. The included and semiIncluded flags are
// not set here, whichever list the candidate is later put in.
Progenitor candidate(int id, std::initializer_list<int> alleles, std::int64_t spread) {
  Progenitor p = parent(id, alleles);
  p.spread = spread;
  return p;
}

// A flag is printed only when set, so any flag that changes alters the text: mother 1 below reads
// "1 spread 1 [100,300 ]" as a candidate and "1 assigned spread 1 [100,300 ]" once in a family.
std::string describe(const Progenitor& p) {
  std::ostringstream text;
  text << p.id << (p.included ? " in" : "") << (p.semiIncluded ? " semi" : "")
       << (p.totalMatch ? " total" : "") << (p.assigned ? " assigned" : "")
       << (p.hasMissing ? " missing" : "") << " spread " << p.spread << " ["
       << genotypeText(p.genotype()) << "]";
  return text.str();
}

std::string describe(const Son& s) {
  std::ostringstream text;
  text << "son " << s.id << (s.hasMissing ? " missing" : "") << " radius " << s.radius().first
       << "," << s.radius().second << " spread " << s.spread << " [" << genotypeText(s.genotype())
       << "]";
  // The lists go in a fixed order and an empty one still prints its bar, so a candidate that moved
  // to another list, or changed place within one, changes the text.
  for (const std::vector<Progenitor>* list :
       {&s.mIncluded, &s.mSemiIncluded, &s.pIncluded, &s.pSemiIncluded}) {
    text << " |";
    for (const Progenitor& p : *list) text << " " << describe(p) << ";";
  }
  return text.str();
}

std::vector<std::string> describe(const std::vector<Son>& sons) {
  std::vector<std::string> lines;
  for (const Son& s : sons) lines.push_back(describe(s));
  return lines;
}

// One locus, tolerance 0: a pair passes when one parent carries 100 and the other 200. Spreads
// are set by hand so that rank order differs from list order.
Son rankedOutOfListOrder() {
  Son s = son(7, {100, 200}, 0);
  // Set by hand, although both alleles are present, so that StoredSonCarriesNoCandidates can see
  // the flag reach the family's son.
  s.hasMissing = true;
  const Progenitor p = candidate(1, {100, 300}, 1);  // has 100 only
  const Progenitor q = candidate(2, {100, 200}, 2);  // has both
  const Progenitor x = candidate(2001, {100, 400}, 1);
  const Progenitor y = candidate(2002, {500, 600}, 2);
  const Progenitor z = candidate(2003, {200, 700}, 3);
  // List order and rank disagree on purpose: mother 2 is in the inside list but ranks behind
  // half-inside mother 1 (spread 2 against 1), and father 2003 with spread 3 is listed before 2001
  // with spread 1.
  s.mIncluded = {q};
  s.mSemiIncluded = {p};
  s.pIncluded = {z, x};
  s.pSemiIncluded = {y};
  return s;
}

// 1 x 2001 fails, as both offer only 100; 1 x 2003 gives 100 and 200; 2 x 2001 gives 200 and 100;
// 2 x 2003 passes as well. Father 2002 carries neither allele and fails with both mothers.
TEST_F(MatingsTest, PairsInRankOrder) {
  const std::vector<Son> sons = {rankedOutOfListOrder()};
  std::vector<Family> families;
  matings(sons, families);
  // Mothers P(1), Q(2); fathers X(2001), Y(2002), Z(2003).
  EXPECT_EQ(trios(families), (std::vector<Trio>{{7, 1, 2003}, {7, 2, 2001}, {7, 2, 2003}}));
  for (const Family& f : families) {
    SCOPED_TRACE(std::to_string(f.mother.id) + " x " + std::to_string(f.father.id));
    EXPECT_TRUE(f.mother.assigned);
    EXPECT_TRUE(f.father.assigned);
    EXPECT_TRUE(f.isAssigned(MADRE));
    EXPECT_TRUE(f.isAssigned(PADRE));
  }
}

TEST_F(MatingsTest, StoredSonCarriesNoCandidates) {
  const Son s = rankedOutOfListOrder();
  std::vector<Family> families;
  // The vector of sons is a temporary that ends with this call, so whatever is read below has to
  // be held by the families themselves.
  matings({s}, families);
  ASSERT_FALSE(families.empty());
  for (const Family& f : families) {
    EXPECT_TRUE(f.son.isEmpty());
    EXPECT_EQ(f.son.id, 7);
    EXPECT_TRUE(f.son.hasMissing);
    EXPECT_EQ(f.son.radius().first, 0);
    EXPECT_EQ(f.son.radius().second, 0);
    EXPECT_EQ(f.son.spread, s.spread);
    EXPECT_EQ(genotypeText(f.son.genotype()), "100,200 ");
  }
  // The parents are whole copies of the ranked entries.
  EXPECT_EQ(describe(families[0].mother), "1 assigned spread 1 [100,300 ]");
  EXPECT_EQ(describe(families[0].father), "2003 assigned spread 3 [200,700 ]");
}

TEST_F(MatingsTest, LeavesTheSonsAsTheyWere) {
  std::vector<Son> sons = {rankedOutOfListOrder(), rankedOutOfListOrder()};
  sons[1].id = 8;
  // Gives one candidate a flag that the others lack, so the snapshot also covers a set flag.
  sons[1].mIncluded[0].included = true;
  const std::vector<std::string> before = describe(sons);
  std::vector<Family> families;
  matings(sons, families);
  // The assigned mark belongs on the family's copies only; set on a son's candidate, it would show
  // up here.
  EXPECT_EQ(describe(sons), before);
  // Two sons with the same candidates, three passing pairs each.
  EXPECT_EQ(families.size(), 6u);
}

TEST_F(MatingsTest, SonsWithoutAPairGiveNothing) {
  Son mothersOnly = son(1, {100, 200}, 0);
  mothersOnly.mIncluded = {candidate(1, {100, 200}, 0)};
  Son fathersOnly = son(2, {100, 200}, 0);
  fathersOnly.pSemiIncluded = {candidate(2001, {100, 200}, 0)};
  Son noneCompatible = son(3, {100, 200}, 0);
  // Both parents have 100 and neither has 200, so candidates exist on both sides and still no pair
  // passes.
  noneCompatible.mIncluded = {candidate(1, {100, 300}, 0)};
  noneCompatible.pIncluded = {candidate(2001, {100, 400}, 0)};
  Son noCandidates = son(4, {100, 200}, 0);
  const std::vector<std::pair<std::string, std::vector<Son>>> cases = {
      {"no sons", {}},
      {"mothers only", {mothersOnly}},
      {"fathers only", {fathersOnly}},
      {"no compatible pair", {noneCompatible}},
      {"no candidates", {noCandidates}},
  };
  for (const auto& [name, sons] : cases) {
    SCOPED_TRACE(name);
    std::vector<Family> families;
    matings(sons, families);
    EXPECT_TRUE(families.empty());
  }
}

TEST_F(MatingsTest, ExistingFamiliesStayInFront) {
  // Stand for families already collected by an earlier call: matings must append its three after
  // these two, neither clearing them nor marking their parents.
  std::vector<Family> families(2);
  families[0].son.id = 98;
  families[1].son.id = 99;
  families[1].mother.id = 5;
  matings({rankedOutOfListOrder()}, families);
  ASSERT_EQ(families.size(), 5u);
  EXPECT_EQ(families[0].son.id, 98);
  EXPECT_EQ(families[1].son.id, 99);
  EXPECT_EQ(families[1].mother.id, 5);
  EXPECT_FALSE(families[1].mother.assigned);
  EXPECT_EQ(families[2].son.id, 7);
}

// Father rank is 2002 (spread 0), 2003 (3), 2001 (5). 2002 comes first but carries no 200 and
// drops out, which must not disturb the order of the two that remain.
TEST_F(MatingsTest, SharedMotherFollowsFatherRank) {
  Son s = son(3, {100, 200}, 0);
  s.mIncluded = {candidate(1, {100, 100}, 0)};
  // Both fathers carry 200; the half-inside one ranks first by its smaller spread.
  s.pIncluded = {candidate(2001, {200, 260}, 5), candidate(2002, {500, 600}, 0)};
  s.pSemiIncluded = {candidate(2003, {200, 230}, 3)};
  std::vector<Family> families;
  matings({s}, families);
  EXPECT_EQ(trios(families), (std::vector<Trio>{{3, 1, 2003}, {3, 1, 2001}}));
}

TEST_F(MatingsTest, SonsInOrderAndParentsReused) {
  Son first = rankedOutOfListOrder();
  first.id = 1;
  Son second = rankedOutOfListOrder();
  second.id = 2;
  std::vector<Family> families;
  // Son 5 has no candidates and stands between the others, so a son that yields nothing must
  // neither end the run nor leave a gap.
  matings({first, son(5, {100, 200}, 0), second}, families);
  EXPECT_EQ(
      trios(families),
      (std::vector<Trio>{
          {1, 1, 2003}, {1, 2, 2001}, {1, 2, 2003}, {2, 1, 2003}, {2, 2, 2001}, {2, 2, 2003}}));
}

// Dense candidate lists (short allele ladders, missing values): matings, every ranked pair through
// checkCompatibility, finds the trios the index path's pair search does, in the same order, and
// leaves its records as the reports read them.
TEST_F(MatingsTest, AgreesWithTheIndexPathOnDenseCandidates) {
  struct Shape {
    int mothers;
    int fathers;
    int sons;
    int nLoci;
    int radius;
  };
  // Short allele ladders so that sons have many candidates; 30 mothers pass 16 ranked entries.
  const std::vector<Shape> shapes = {{30, 10, 12, 1, 2},
                                     {25, 35, 10, 2, 4},
                                     {35, 35, 10, 3, 6},
                                     {10, 10, 10, 4, 8},
                                     {20, 30, 8, 2, 0}};
  std::size_t total = 0;
  // Fixed, and raised by one for each shape, so the five cohorts differ from each other but are
  // the same on every run.
  std::uint64_t seed = 99173;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.mothers + shape.fathers) + " parents, " +
                 std::to_string(shape.nLoci) + " loci, radius " + std::to_string(shape.radius));
    SimulationOptions options =
        cohortOptions(seed++, shape.mothers, shape.fathers, shape.sons, shape.nLoci);
    options.allelesMin = options.allelesMax = 7;
    options.missing = 0.06;
    const CohortText text = cohortText(options);
    Data parents = table(text.parents);
    Data sons = table(text.sons);
    std::vector<Son> classified;
    fillSpheres(parents, sons, classified, shape.radius);

    const Cohort cohort = makeCohort(parents, sons, MISSING_VALUE);
    const Trios found = findTrios(cohort, classifyCohort(cohort, shape.radius, 1), 1);
    std::vector<Trio> expected;
    // The pairs of son i are found.pairs from start[i] up to, not including, start[i + 1]; equal
    // bounds mean no pair. Pairs hold indices into cohort.parents, which are turned into ids here,
    // and son ids count from 1.
    for (std::size_t i = 0; i < found.sons(); ++i) {
      for (std::size_t t = found.start[i]; t < found.start[i + 1]; ++t) {
        expected.emplace_back(static_cast<int>(i) + 1, cohort.parents[found.pairs[t].mother].id,
                              cohort.parents[found.pairs[t].father].id);
      }
    }
    const std::vector<std::string> before = describe(classified);
    std::vector<Family> families;
    matings(classified, families);
    EXPECT_EQ(describe(classified), before);
    // Fatal on a mismatch, because the loop below uses each family's son id as an index and relies
    // on it being one of the ids expected.
    ASSERT_EQ(trios(families), expected);
    for (const Family& family : families) {
      SCOPED_TRACE("son " + std::to_string(family.son.id));
      EXPECT_TRUE(family.mother.assigned);
      EXPECT_TRUE(family.father.assigned);
      EXPECT_TRUE(family.son.isEmpty());
      const Son& son = classified[static_cast<std::size_t>(family.son.id - 1)];
      EXPECT_EQ(family.son.hasMissing, son.hasMissing);
      EXPECT_EQ(genotypeText(family.son.genotype()), genotypeText(son.genotype()));
    }
    total += families.size();
  }
  // The cohorts must form families, or the comparison above says little.
  EXPECT_GT(total, 50u);
}

}  // namespace
