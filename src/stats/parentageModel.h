#pragma once

// The parentage model: how likely an offspring's observed genotype is under each explanation of
// where it came from, with typing errors on every observed genotype, parents' included.
//
// Symbols, per locus:
//   A          the alleles seen at the locus in either table, a in A with frequency p(a) > 0
//              (counts plus one per distinct allele, locusAlleles); p may be 0 for an allele a
//              caller adds that the population does not carry
//   E          the chance that an observed allele is not the true one (ModelParameters::error)
//   s, r       of a misread, the share that is a shift along the ladder, and the decay per step
//   d(o, t)    |o - t| / step when that is a whole number of steps, else off the ladder
//
// Misread, for an observed allele o given the true allele t (a proper distribution over A):
//   P(o | t) = 1 - E                                                        o = t
//            = E * [ s * S(o | t) + (1 - s) * p(o) / (1 - p(t)) ]          o != t
//   S(o | t) = r^(d(o,t) - 1) / sum over o' in A, o' != t, on t's ladder of r^(d(o',t) - 1), and 0
//   off the ladder. When no other allele of A is on t's ladder, s is taken as 0 for that t; at a
//   locus of one allele P(t | t) = 1.
//
// An allele drawn from the population, then typed:   m(o) = sum_t p(t) P(o | t).
//
// A sampled parent typed (g1, g2) at the locus: under Hardy-Weinberg and independent misreads its
// two true alleles are independent given the typed ones, with r_g(t) = p(t) P(g | t) / m(g). It
// transmits either with chance 1/2, so the allele it passes on is typed in the offspring as o with
//   e(o) = 1/2 [ R(g1, o) + R(g2, o) ],    R(g, o) = sum_t r_g(t) P(o | t).
// An untyped parent locus and an unsampled parent transmit a population allele: e(o) = m(o).
//
// The offspring typed (o1, o2) at a locus, its mother's e_M and its father's e_F:
//   L_k(M, F) = e_M(o1) e_F(o2) + [o1 != o2] e_M(o2) e_F(o1)
// (the chance of the unordered typed genotype); an untyped offspring locus gives 1. Loci are
// independent: L(M, F) = prod_k L_k(M, F), and lod(M, F) = ln L(M, F) - ln L(0, 0), 0 standing
// for "not sampled" on that side, so lod(0, 0) = 0.
//
// Hypotheses for one offspring, with n_m candidate mothers, n_f candidate fathers and the
// unsampled shares u_m, u_f:
//   pi(M, F) = (1 - u_m) / n_m * (1 - u_f) / n_f     pi(M, 0) = (1 - u_m) / n_m * u_f
//   pi(0, F) = u_m * (1 - u_f) / n_f                 pi(0, 0) = u_m * u_f
//   P(h | offspring) = pi(h) L(h) / sum_h' pi(h') L(h')
// each offspring scored alone (Marshall et al. 1998, Mol Ecol 7; Kalinowski et al. 2007, Mol Ecol
// 16, for typing errors on parents as well as offspring; Hadfield et al. 2006, Mol Ecol 15, for
// unsampled parents in the denominator).
//
// Bound used by the search (it never drops the best pair): with x_j = e_F(o_j) / m(o_j),
//   L_k(M, F) <= L_k(M, 0) * max(x_1, x_2),   so   lod(M, F) <= lod(M, 0) + beta(F),
//   beta(F) = sum_k ln max(x_1, x_2),  and the same with the sexes swapped.
//
// Null alleles would enter as one more allele of A that is never typed: a heterozygote with it
// types as a homozygote, a double null as missing. The observation of a genotype then no longer
// factors by allele; the per-genotype quantities (transmitted, locusRatio) are where it goes.
//
// Everything a product over loci touches is summed in logs, so that many loci never underflow.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/genotype.h"
#include "stats/alleleFrequencies.h"

struct ModelParameters {
  double error = 0.01;            // E
  double shiftShare = 0.9;        // s
  double shiftDecay = 0.5;        // r
  double unsampledMothers = 0.1;  // u_m
  double unsampledFathers = 0.1;  // u_f
};

// A genotype as allele indices into each locus's A, two per locus; UNTYPED where the locus (or
// either allele of it) is missing or an allele is not in A.
using IndexedGenotype = std::vector<std::int16_t>;
inline constexpr std::int16_t UNTYPED = -1;

class ParentageModel {
 public:
  ParentageModel(std::vector<LocusAlleles> perLocus, const ModelParameters& parameters);

  const ModelParameters& parameters() const { return values; }
  std::size_t lociCount() const { return loci.size(); }
  const LocusAlleles& locus(std::size_t k) const { return loci[k].alleles; }
  std::size_t alleleCount(std::size_t k) const { return loci[k].alleles.alleles.size(); }

  IndexedGenotype indexed(const Punto& genotype) const;

  // By allele index: P(o | t), m(o), R(g, o), and e(o) for a parent typed (g1, g2), either
  // UNTYPED giving m(o).
  double misread(std::size_t k, int o, int t) const { return loci[k].misread[cell(k, o, t)]; }
  double population(std::size_t k, int o) const { return loci[k].population[o]; }
  double fromTyped(std::size_t k, int g, int o) const { return loci[k].fromTyped[cell(k, g, o)]; }
  double transmitted(std::size_t k, int g1, int g2, int o) const;

  // L_k(M, F) / L_k(0, 0) at locus k for the offspring typed (o1, o2) (not UNTYPED); a null
  // parent is "not sampled", an untyped parent locus the same.
  double locusRatio(std::size_t k, int o1, int o2, const std::int16_t* mother,
                    const std::int16_t* father) const;
  // lod(M, F) of a whole genotype, null for "not sampled".
  double lod(const IndexedGenotype& offspring, const IndexedGenotype* mother,
             const IndexedGenotype* father) const;

  // ln pi(h) with n_m mothers and n_f fathers.
  double logPrior(bool motherSampled, bool fatherSampled, std::size_t mothers,
                  std::size_t fathers) const;

  // The expected number of misread alleles among the typed alleles of the offspring and of the
  // sampled parents at locus k, given h and the typed genotypes, and how many alleles that is.
  struct Misreads {
    double expected = 0;
    double alleles = 0;
  };
  Misreads misreads(std::size_t k, int o1, int o2, const std::int16_t* mother,
                    const std::int16_t* father) const;

 private:
  struct Locus {
    LocusAlleles alleles;
    std::vector<double> misread;     // [o * n + t]
    std::vector<double> population;  // m(o)
    std::vector<double> fromTyped;   // R(g, o) at [g * n + o]
  };
  std::size_t cell(std::size_t k, int a, int b) const {
    return static_cast<std::size_t>(a) * loci[k].alleles.alleles.size() +
           static_cast<std::size_t>(b);
  }

  std::vector<Locus> loci;
  ModelParameters values;
};

// P(h | offspring) for every hypothesis from its ln pi(h) + lod(h), in the order given; the sum
// is taken from the largest term, so that no term underflows the rest away, and a term below
// e^-60 of it is 0.
std::vector<double> posteriorsOf(const std::vector<double>& logScores);
