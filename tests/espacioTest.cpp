/*
 * Checks the genotype distance and the sphere tests built on it against worked numbers. Each table
 * row goes through D1 once, and the pair of sums feeds inSphere and semiInSphere; the same row
 * then goes through a Sphere object, which must give the same verdicts. Further tests use
 * hand-made distances, change the global missing code, and pass genotypes of unequal length, which
 * must stop the call instead of giving a sum.
 */
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/espacio.h"
#include "support.h"

using namespace support;

namespace {

// The table holds -99 alleles that must be skipped, yet its test sets no missing code, so it
// relies on the base fixture for that.
class DistanceTest : public MissingCodeTest {};

struct DistanceCase {
  std::string name;
  Punto center;
  Punto candidate;
  // One bound per sum: with sums 1 and 9, {0, 9} still admits the second sum and {0, 8} admits
  // neither.
  Par radius;
  std::int64_t first;
  std::int64_t second;
  // Holds in the rows just where the first sum is 0 and the second is within its bound; 2 and 2 at
  // radius 2 do not qualify.
  bool inside;
  // Holds in the rows where at least one sum is within its own bound.
  bool half;
  bool exact;
};

Par radiusOf(int r) { return Par{r, r}; }

// The expected sums come from each centre allele's gap to the nearest candidate allele: per locus
// the smaller gap goes to first, the larger to second. In the opening row 124/120 against 120/130
// gives 0 and 4, 200/204 against 206/202 gives 2 and 2, and the locus with -99 is skipped: 2 and
// 6. Direction matters: 100/100 to 100/120 gives 0 and 0, the reverse 0 and 20.
TEST_F(DistanceTest, DistanceAndSphereTests) {
  const Punto offspring = punto({124, 120, 200, 204, 150, 156});
  const std::vector<DistanceCase> cases = {
      {"partly missing candidate, radius 2", offspring, punto({120, 130, 206, 202, -99, 150}),
       radiusOf(2), 2, 6, false, true, false},
      {"first component zero, radius 2", offspring, punto({120, 130, 204, 210, 150, 150}),
       radiusOf(2), 0, 14, false, true, true},
      {"first component zero, radius 14", offspring, punto({120, 130, 204, 210, 150, 150}),
       radiusOf(14), 0, 14, true, true, true},
      {"homozygous centre against heterozygous candidate", punto({100, 100}), punto({100, 120}),
       radiusOf(0), 0, 0, true, true, true},
      {"heterozygous centre against homozygous candidate", punto({100, 120}), punto({100, 100}),
       radiusOf(0), 0, 20, false, true, true},
      {"identical genotypes", punto({120, 124, 200, 204}), punto({124, 120, 200, 204}), radiusOf(0),
       0, 0, true, true, true},
      {"candidate missing everywhere", punto({120, 124, 200, 204}), punto({-99, -99, -99, -99}),
       radiusOf(0), 0, 0, true, true, true},
      {"missing only in the offspring", punto({-99, 124, 200, 204}), punto({150, 160, 200, 204}),
       radiusOf(0), 0, 0, true, true, true},
      {"one missing allele skips the whole locus", punto({120, 124, 200, 204}),
       punto({300, -99, 200, 210}), radiusOf(6), 0, 4, true, true, true},
      {"no loci", Punto{}, Punto{}, radiusOf(0), 0, 0, true, true, true},
      {"second sum on the radius is inside", punto({100, 102}), punto({100, 100}), radiusOf(2), 0,
       2, true, true, true},
      {"both sums on the radius is half inside", punto({100, 100}), punto({102, 102}), radiusOf(2),
       2, 2, false, true, false},
      {"one past the radius is neither", punto({100, 100}), punto({103, 103}), radiusOf(2), 3, 3,
       false, false, false},
      {"radius zero, first zero", punto({100, 102}), punto({100, 100}), radiusOf(0), 0, 2, false,
       true, true},
      {"radius zero, first non-zero", punto({100, 100}), punto({102, 102}), radiusOf(0), 2, 2,
       false, false, false},
      {"negative radius, identical", punto({100, 102}), punto({100, 102}), radiusOf(-1), 0, 0,
       false, false, true},
      {"negative radius, apart", punto({100, 100}), punto({102, 102}), radiusOf(-1), 2, 2, false,
       false, false},
      {"first component bounds first sum", punto({100, 110}), punto({101, 101}), Par{1, 100}, 1, 9,
       false, true, false},
      {"second component bounds second sum", punto({100, 110}), punto({101, 101}), Par{0, 9}, 1, 9,
       false, true, false},
      {"second component one short", punto({100, 110}), punto({101, 101}), Par{0, 8}, 1, 9, false,
       false, false},
      {"invalid allele is far away", punto({120, 124}), punto({-100000, -100000}), radiusOf(100000),
       100120, 100124, false, false, false},
      {"extreme gap does not wrap under the largest radius", punto({2147483647, 2147483647}),
       punto({-100000, -100000}), radiusOf(INT_MAX), 2147583647, 2147583647, false, false, false},
      // Two such loci sum past 2^32; a 32-bit sum would wrap to 199998.
      {"extreme sums over two loci", punto({2147483647, 2147483647, 2147483647, 2147483647}),
       punto({-100000, -100000, -100000, -100000}), radiusOf(200000), 4295167294LL, 4295167294LL,
       false, false, false},
      {"extreme allele against a shared one", punto({-100000, 2147483647}),
       punto({-100000, -100000}), radiusOf(INT_MAX), 0, 2147583647, false, true, true},
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Distance d = Espacio::D1(c.center, c.candidate);
    EXPECT_EQ(d.first, c.first);
    EXPECT_EQ(d.second, c.second);
    EXPECT_EQ(Espacio::inSphere(d, c.radius), c.inside);
    bool exact = !c.exact;  // must be written on every call
    EXPECT_EQ(Espacio::semiInSphere(d, c.radius, exact), c.half);
    EXPECT_EQ(exact, c.exact);

    Sphere sphere(c.center);
    sphere.radius = c.radius;
    EXPECT_EQ(sphere.inSphere(c.candidate), c.inside);
    // Flipped again, because the call above left the expected value here and would hide a missing
    // write.
    exact = !c.exact;
    EXPECT_EQ(sphere.semiInSphere(c.candidate, exact), c.half);
    EXPECT_EQ(exact, c.exact);
  }
}

// The tests also take distances made elsewhere; `exact` holds when either sum is 0.
TEST_F(DistanceTest, ExactWhenEitherSumIsZero) {
  const Par radius{1, 1};
  // {7, 0} has its only zero in the second sum, which no table row does; {3, 4} exceeds the radius
  // on both sums.
  const std::vector<std::pair<Distance, bool>> cases = {
      {{0, 7}, true}, {{7, 0}, true}, {{3, 4}, false}, {{0, 0}, true}};
  for (const auto& [d, expected] : cases) {
    SCOPED_TRACE(std::to_string(d.first) + "," + std::to_string(d.second));
    bool exact = !expected;
    (void)Espacio::semiInSphere(d, radius, exact);
    EXPECT_EQ(exact, expected);
  }
}

// The code is read at each call: before the driver sets it, -99 is an ordinary allele.
TEST_F(DistanceTest, ReadsTheMissingCodeOfTheRun) {
  // With 0 as the code, -99 is 199 away from 100 while the other allele matches, hence 0 and 199.
  // Were -99 still missing, the locus would be skipped and both sums would be 0.
  valoresperdidos = 0;
  const Distance d = Espacio::D1(punto({-99, 100}), punto({100, 100}));
  EXPECT_EQ(d.first, 0);
  EXPECT_EQ(d.second, 199);
}

// The stop carries its text; writing the log is the driver's (RunTest), so the distance itself
// leaves the working directory alone.
TEST_F(DistanceTest, DifferentLengthsStopWithTheDimensionMessage) {
  ScopedTempDir dir;
  Sphere sphere(punto({120, 124, 200, 204}));
  // The mismatch is tried both ways round and through both entry points: two alleles against four
  // in D1, four against two in the sphere.
  const std::function<void()> calls[] = {
      [] {
        (void)Espacio::D1(punto({120, 124}), punto({120, 124, 200, 204}));
      },
      [&] {
        (void)sphere.inSphere(punto({120, 124}));
      },
  };
  for (const std::function<void()>& call : calls) {
    const Outcome outcome = capture(call);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.kind, StopKind::spaceDimension);
    EXPECT_EQ(outcome.message, "Wrong space dimension\n\n");
    EXPECT_EQ(outcome.console, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ErrLog.txt"));
  }
}

}  // namespace
