#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "assign/radiusFilter.h"
#include "model/espacio.h"
#include "support.h"

using namespace support;

namespace {

class RadiusFilterTest : public MissingCodeTest {};

using Loci = std::vector<Espacio::Locus>;

// The parents whose first distance sum from `son` is at most `radius`: the plain sphere rule the
// filter must never lose a parent of.
std::vector<std::size_t> withinRadius(const Loci& son, const std::vector<Loci>& parents,
                                      int radius) {
  std::vector<std::size_t> result;
  for (std::size_t j = 0; j < parents.size(); ++j) {
    Distance d;
    if (Espacio::boundedD1(son.data(), parents[j].data(), son.size(), radius, d)) {
      result.push_back(j);
    }
  }
  return result;
}

// Whether the parent comes within `radius` at every locus on its own: what the first cut keeps.
bool withinAtEveryLocus(const Loci& son, const Loci& parent, int radius) {
  for (std::size_t k = 0; k < son.size(); ++k) {
    Distance d;
    if (!Espacio::boundedD1(&son[k], &parent[k], 1, radius, d)) return false;
  }
  return true;
}

std::size_t presentLoci(const Loci& son) {
  return static_cast<std::size_t>(
      std::count_if(son.begin(), son.end(), [](const Espacio::Locus& l) { return !l.missing; }));
}

// Parents near a centre at every locus, each locus moved by at most `spread`, so that the
// per-locus cut keeps most of them while their sums spread around the radius; some loci missing
// on either side, and son alleles that no parent carries.
class Shapes {
 public:
  explicit Shapes(unsigned seed) : random(seed) {}

  Punto centre(std::size_t nLoci) {
    Punto p(nLoci);
    for (Par& locus : p) locus = {200 + 2 * pick(0, 20), 200 + 2 * pick(0, 20)};
    return p;
  }

  Loci near(const Punto& centre, int spread, double missing) {
    Punto p = centre;
    for (Par& locus : p) {
      if (chance(missing)) {
        (chance(0.5) ? locus.first : locus.second) = valoresperdidos;
        continue;
      }
      locus.first += pick(-spread, spread);
      locus.second += pick(-spread, spread);
    }
    Loci loci;
    Espacio::lociOf(p, valoresperdidos, loci);
    return loci;
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random); }

 private:
  std::mt19937 random;
};

struct Stages {
  std::size_t queries = 0;
  std::size_t tracked = 0;       // the sum tracking ran
  std::size_t trackedFully = 0;  // it went through every locus the son has
  std::size_t cutOnly = 0;       // the cut ran through every locus and nothing followed
};

void expectFilterHolds(const RadiusFilter& filter, RadiusFilter::Workspace& work, const Loci& son,
                       const std::vector<Loci>& parents, int radius, Stages& stages) {
  std::vector<std::size_t> found = {12345};  // appended to, not cleared
  filter.candidates(son, work, found);
  ASSERT_EQ(found.front(), 12345u);
  found.erase(found.begin());
  const RadiusFilter::Trace& trace = work.trace();
  ASSERT_EQ(trace.left, found.size());
  ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
  ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());

  const std::vector<std::size_t> exact = withinRadius(son, parents, radius);
  // Never loses a parent within the radius.
  ASSERT_TRUE(std::includes(found.begin(), found.end(), exact.begin(), exact.end()));
  ++stages.queries;
  const std::size_t loci = presentLoci(son);
  if (trace.trackedLoci > 0) {
    ++stages.tracked;
    EXPECT_GT(trace.afterCut, 64u);
    if (trace.trackedLoci == loci) {
      // Tracked over every locus, the sums are exact.
      ++stages.trackedFully;
      EXPECT_EQ(found, exact);
    } else {
      EXPECT_LE(found.size(), 4u);
    }
  } else if (trace.cutLoci == loci) {
    ++stages.cutOnly;
    for (std::size_t j : found) EXPECT_TRUE(withinAtEveryLocus(son, parents[j], radius)) << j;
    if (radius > 0) {
      EXPECT_LE(trace.afterCut, 64u);
    }
  }
}

TEST_F(RadiusFilterTest, KeepsEveryParentWithinTheRadiusAtEveryStage) {
  struct Shape {
    std::size_t parents;
    std::size_t nLoci;
    int spread;
    double missing;
  };
  const std::vector<Shape> shapes = {{300, 4, 3, 0.1},  {200, 8, 2, 0.2}, {130, 3, 6, 0.0},
                                     {640, 6, 4, 0.05}, {65, 12, 1, 0.3}, {1000, 5, 9, 0.1},
                                     {400, 16, 2, 0.0}, {300, 24, 1, 0.1}};
  const std::vector<int> radii = {0, 1, 2, 3, 5, 8, 11, 16};
  Shapes make(20241222u);
  Stages stages;
  for (const Shape& shape : shapes) {
    const Punto centre = make.centre(shape.nLoci);
    std::vector<Loci> parents;
    for (std::size_t j = 0; j < shape.parents; ++j) {
      parents.push_back(make.near(centre, shape.spread, shape.missing));
    }
    for (int radius : radii) {
      // Built on one thread or, locus by locus, on several.
      const unsigned threads = 1 + static_cast<unsigned>(radius % 3) * 3;
      SCOPED_TRACE(std::to_string(shape.parents) + " parents, " + std::to_string(shape.nLoci) +
                   " loci, radius " + std::to_string(radius) + ", " + std::to_string(threads) +
                   " threads");
      const std::optional<RadiusFilter> filter =
          RadiusFilter::make(parents, shape.nLoci, radius, threads);
      ASSERT_TRUE(filter.has_value());
      RadiusFilter::Workspace work = filter->workspace();
      for (int s = 0; s < 12; ++s) {
        // Odd offsets give son alleles that no parent may carry.
        const Loci son = make.near(centre, shape.spread + 1, shape.missing);
        expectFilterHolds(*filter, work, son, parents, radius, stages);
        if (HasFatalFailure()) return;
      }
    }
  }
  // Each stage must have run, or the checks above prove little about it.
  EXPECT_GT(stages.trackedFully, 20u);
  EXPECT_GT(stages.tracked, stages.trackedFully);
  EXPECT_GT(stages.cutOnly, 20u);
}

TEST_F(RadiusFilterTest, OutOfRangeRadiusHasNoFilter) {
  const std::vector<Loci> parents(3, Loci(2, Espacio::Locus{100, 102, false}));
  EXPECT_FALSE(RadiusFilter::make(parents, 2, -1).has_value());
  EXPECT_FALSE(RadiusFilter::make(parents, 2, 17).has_value());
  EXPECT_TRUE(RadiusFilter::make(parents, 2, 16).has_value());
  EXPECT_TRUE(RadiusFilter::make(parents, 2, 0).has_value());
}

// A son missing everywhere is within any radius of everyone, and so is a parent missing
// everywhere from any son.
TEST_F(RadiusFilterTest, MissingLociAddNothingOnEitherSide) {
  std::vector<Loci> parents;
  for (int j = 0; j < 130; ++j) {
    parents.push_back(Loci(3, Espacio::Locus{100 + 40 * j, 100 + 40 * j, false}));
  }
  parents[77] = Loci(3, Espacio::Locus{-99, -99, true});
  const std::optional<RadiusFilter> filter = RadiusFilter::make(parents, 3, 2);
  ASSERT_TRUE(filter.has_value());
  RadiusFilter::Workspace work = filter->workspace();

  std::vector<std::size_t> found;
  filter->candidates(Loci(3, Espacio::Locus{-99, -99, true}), work, found);
  EXPECT_EQ(found.size(), parents.size());

  found.clear();
  filter->candidates(Loci(3, Espacio::Locus{101, 1000000, false}), work, found);
  EXPECT_EQ(found, (std::vector<std::size_t>{0, 77}));
}

}  // namespace
