#pragma once

#include <cstddef>
#include <vector>

#include "model/genotype.h"
#include "stats/alleleFrequencies.h"

// How an observed allele o arises from a true allele t: unchanged with probability 1 - error;
// otherwise, with weight shiftShare, a shift by d whole ladder steps up or down, weighted
// (1 - shiftDecay) / 2 * shiftDecay^(d - 1), and with weight 1 - shiftShare any allele at its
// frequency.
struct ErrorModel {
  double error = 0.01;
  double shiftShare = 0.9;
  double shiftDecay = 0.5;
};

// A log-likelihood ratio (natural log) and the loci it sums over.
struct LodScore {
  double lod = 0;
  int loci = 0;
};

// Trio and single-parent likelihoods against an unrelated individual, locus by locus. Parents'
// alleles are taken as true; errors act on the offspring's observed alleles. A locus where any
// member lacks an allele adds nothing.
class Likelihood {
 public:
  Likelihood(std::vector<LocusAlleles> alleles, ErrorModel errors);

  std::size_t lociCount() const { return loci.size(); }
  const LocusAlleles& locus(std::size_t k) const { return loci[k]; }

  // P(o | t) at locus k.
  double observed(std::size_t k, int o, int t) const;
  // The probability of observing o in an unrelated individual: sum over t of p(t) P(o | t).
  double unrelated(std::size_t k, int o) const;

  // One offspring's observed alleles with what every trio of it reuses.
  struct Offspring {
    struct Locus {
      int o1 = 0;
      int o2 = 0;
      bool typed = false;
      double p1 = 0;  // frequencies of o1, o2
      double p2 = 0;
      double q1 = 0;  // unrelated(o1), unrelated(o2)
      double q2 = 0;
    };
    std::vector<Locus> loci;
  };
  Offspring prepare(const Punto& son) const;

  // Mother and father transmit each allele with probability 1/2; the offspring's two observed
  // alleles come from the two transmitted ones, either way round.
  LodScore trio(const Offspring& son, const Punto& mother, const Punto& father) const;
  // One parent transmits one allele, the other comes from the population.
  LodScore pair(const Offspring& son, const Punto& parent) const;

  // Per locus, the allele-size distance of the likeliest explanation of the offspring's alleles
  // (0 when both equal the alleles they come from); -1 where the locus was not compared. For a
  // single parent, the distance of the allele it explains.
  std::vector<int> trioOffsets(const Offspring& son, const Punto& mother,
                               const Punto& father) const;
  std::vector<int> pairOffsets(const Offspring& son, const Punto& parent) const;

 private:
  double emit(int o, double frequency, int t, int step) const;

  std::vector<LocusAlleles> loci;
  ErrorModel model;
  std::vector<double> shiftWeight;  // weight of a shift by d steps, d = 1..SHIFTS
};
