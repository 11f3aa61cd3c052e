#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The missing-value code of the run: 0 at start, set to -99 by the driver once both tables are
// read. The distance and the trio check read it.
extern int valoresperdidos;

// What the table reader stores for a negative value other than the missing code, and for the value
// right after it on its line.
inline constexpr int INVALID_ALLELE = -100000;

// The two alleles of a locus, or a radius pair. The flags exist for the record's sake; only the
// distance's working copies ever set `sorted`, and nothing reads any of them.
struct Par {
  int first = 0;
  int second = 0;
  bool sorted = false;
  bool reservedA = false;
  bool reservedB = false;
};

// One individual's genotype: one Par per locus, in input column order.
using Punto = std::vector<Par>;

// The two sums of the allele distance. 64-bit so that extreme alleles can never wrap a sum back
// under the radius.
struct Distance {
  std::int64_t first = 0;
  std::int64_t second = 0;
};

// A genotype with a tolerance around it. The tests are defined with the distance.
struct Sphere {
  Punto center;
  Par radius;

  Sphere() = default;
  explicit Sphere(Punto genotype) : center(std::move(genotype)) {}

  bool inSphere(const Punto& p) const;
  // `exact` is written on every call: true when either sum is 0.
  bool semiInSphere(const Punto& p, bool& exact) const;
};
