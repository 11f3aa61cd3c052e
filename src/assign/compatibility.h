#pragma once

#include <cstdint>

#include "model/genotype.h"

struct Son;
struct Progenitor;

// Record path: the tests' reference form of the trio test, not the program's, which runs TrioTest
// below. True when at every locus of the son one of its alleles is within its tolerance of an
// allele of the mother and the other within its tolerance of an allele of the father; a missing
// value is at distance 0 from anything. The parents may be swapped without changing the result.
bool checkCompatibility(const Son& son, const Progenitor& mother, const Progenitor& father);

// checkCompatibility for one son and many pairs: each parent is reduced once to the loci where it
// explains the son's first and second allele, 64 loci to a word, and a pair is then tested with a
// few word operations.
class TrioTest {
 public:
  // With valoresperdidos as the missing code, as checkCompatibility.
  explicit TrioTest(const Son& son);
  // For an offspring `genotype` with tolerance `radius`, an allele equal to `missingCode` being
  // missing; the genotype must outlive the test.
  TrioTest(const Punto& genotype, const Par& radius, int missingCode);

  // Words per parent cover.
  std::size_t width() const { return 2 * words; }
  // Writes width() words at `out`.
  void cover(const Progenitor& parent, std::uint64_t* out) const;
  bool compatible(const std::uint64_t* mother, const std::uint64_t* father) const;

 private:
  const Punto& sonGenotype;
  Par sonRadius;
  int missing;
  std::size_t words;
  std::uint64_t lastWord;  // the bits of the loci in the last word; the others are full
};
