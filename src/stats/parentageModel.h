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
// Relatives of candidates (Thompson 1975, Ann Hum Genet 39; Jones and Wang 2010, Mol Ecol Resour
// 10). A parent that is not sampled may be a first-degree relative of candidate P: a full sib
// (identical by descent with P at 0, 1, 2 alleles with 1/4, 1/2, 1/4), a parent or an offspring
// (one allele). Either way the allele it passes on is one of P's true alleles with chance 1/2,
// each of P's two as likely, and a population allele otherwise, so it transmits
//   e_rel(o) = 1/2 e_P(o) + 1/2 u(o),      z_rel = 1/2 z_P + 1/2 v,
// P's transmission mixed with the population's (u, v and z as with null alleles below; u = m
// without them). L_k is linear in each side's (e, z): the relative's ratios are x_rel = (1 + x) / 2
// and c_rel = (1 + c) / 2, and L_k(rel P, F) = [L_k(P, F) + L_k(0, F)] / 2. So P beats its own
// relative by lod(P, F) - lod(rel P, F) = sum_k ln[2 a_k / (1 + a_k)], a_k = L_k(P, F) / L_k(0, F),
// less than ln 2 per locus however well P fits: the most a locus can tell a parent from its sib.
// With q the share of the unsampled parents of a side that are relatives of a candidate of it
// (ModelParameters::relativeMothers, relativeFathers), a side's prior is split as
//   pi(P) = (1 - u) / n,    pi(rel P) = u q / n,    pi(not sampled, unrelated) = u (1 - q),
// the pair's prior being the product of its sides'; q = 0 leaves the hypotheses as above.
//
// The search's bound on a pair: with x_j = e_F(o_j) / m(o_j), x'_j the mother's the same way,
//   L_k(M, F) / L_k(0, 0) = (x'_1 x_2 + x'_2 x_1) / 2  <=  (x'_1 + x'_2) / 2 * max(x_1, x_2)
//                         = L_k(M, 0) / L_k(0, 0) * max(x_1, x_2)
// (o1 = o2: x' x <= x' max, an equality), so over the loci
//   lod(M, F) <= lod(M, 0) + beta(F),   beta(F) = sum_k ln max(x_1, x_2),
// reached where the offspring is homozygous or the father untyped (x = 1); the same with the
// sexes swapped. Every parent's lod(P, 0) and beta(P) cost one pass over the parents.
//
// The bar a pair must clear to be scored and kept. Let B be the best score ln pi(h) + lod(h),
// T = ln 10^6, and W the weight sum_h pi(h) L(h) / L(0, 0) >= e^B. If the pairs left out weigh
// at most e^(B - T) together, each kept posterior, and each marginal, is off by at most
// e^(B - T) / W <= 10^-6, and each left-out pair lies at least T below B. With pi_2 the pairs'
// ln pi and S_F = ln sum_F e^beta(F), mother M's pairs weigh at most e^(pi_2 + lod(M, 0) + S_F).
// Call M light when that is below e^(B - T - 1) / n_m: the light mothers' pairs, kept or not,
// weigh less than e^(B - T - 1) together. The K heavy mothers have K n_f pairs, so those under
//   b = B - T + ln(1 - e^-1) - ln(K n_f)
// weigh less than (1 - e^-1) e^(B - T): all pairs under b, at most e^(B - T). The same holds
// with the sexes swapped, and for b = B - T - ln((n_m + 1)(n_f + 1)), which counts every
// hypothesis at the bar; each keeps the promise alone, so the bar is the highest of the three
// (K = 0 on either side: only pairs at B need scoring). In S_F a term more than 20 below the
// largest counts as if 20 below, which only raises S_F. A pair whose bound, plus 10^-6 for
// rounding, is below the bar is never scored; the rest are scored and kept if at or above it.
// B itself is found first, by scoring every pair whose bound reaches the best score so far.
// Delta: the kept runner-up's distance is the true one only up to how far below B every pair
// left out is sure to lie, max(B - b, T); beyond that the search says that much, "at least".
// Single parents below e^-NEGLIGIBLE_LOG of B are dropped too: at most n_m + n_f times e^-60.
//
// Null alleles (ModelParameters::nulls; Dakin and Avise 2004, Heredity 93): at a locus with a
// null allele 0 of frequency v > 0 the true alleles are A and 0, with frequencies (1 - v) p(a)
// and v. A carrier of 0 and t is typed as the homozygote (g, g) with g read from t, a double null
// as missing (which, as any untyped locus, adds nothing). Per transmitting side, with
// u(o) = (1 - v) m(o) the chance a population allele is typed o:
//   a sampled parent typed (g1, g2), g1 != g2, carries no null:  e(o) = 1/2 [R(g1,o) + R(g2,o)],
//     z = 0;
//   typed (g, g): it is (t, t') or a carrier (0, t), with weights u(g)^2 : 2 v u(g), and
//     transmits 0 with z = v / (u(g) + 2v), else a true allele:  e(o) = (1 - z) R(g, o);
//   untyped or unsampled:  e(o) = u(o),  z = v;
// z being the chance that the side passes on the null. The offspring typed (o1, o2):
//   L_k(M, F) = e_M(o1) e_F(o2) + e_M(o2) e_F(o1)                       o1 != o2
//             = e_M(o) e_F(o) + z_M e_F(o) + e_M(o) z_F                 o1 = o2 = o
// and so L_k(0, 0) = 2 u(o1) u(o2), or u(o)^2 + 2 v u(o). With x = e / u and c = z / v per side
// and w = u(o) / (u(o) + 2v), a homozygous offspring's ratio is
//   L_k(M, F) / L_k(0, 0) = w x_M x_F + (1 - w) (c_M x_F + x_M c_F) / 2
//                        <= [w x_M + (1 - w) (c_M + x_M) / 2] max(x_F, c_F),
// the bracket being L_k(M, 0) / L_k(0, 0) (x = c = 1 for the unsampled side): the search's
// bound holds with max(x_F, c_F) in place of max(x_1, x_2). With v = 0 every formula is the one
// above.
//
// The estimator (estimateParameters, stats/parameterEstimate.cpp). The parameters theta = (E, s,
// r, u_m, u_f, q_m, q_f) maximise the marginal likelihood of the offspring, each scored alone,
// times weak Beta priors (maximum a posteriori):
//   ln L(theta) = sum_i ln sum_h pi(h) L_i(h),   L_i(h) = L_i(0, 0) e^lod_i(h),
//   ln prior(E, s, r) = 200 [E_0 ln E + (1 - E_0) ln(1 - E)] + 5 [s_0 ln s + (1 - s_0) ln(1 - s)]
//                       + 5 [r_0 ln r + (1 - r_0) ln(1 - r)],
// E_0 = 0.01, s_0 = 0.95 and r_0 = 0.1 the start's values (the shares' EM carries its own, worth
// 10 offspring at the start's share). The prior on E is worth 200 reads: its mode is near
// (misreads + 2) / (reads + 200), so that a handful of offspring typed at two loci keep a rate
// near E_0 where the likelihood alone would take 0.25, and a cohort's tens of thousands of reads
// move the rate by well under 1%.
// L_i(0, 0) = prod_k 2 u(o1) u(o2) (heterozygous) or u(o) (u(o) + 2v) (homozygous), with p the
// true frequencies behind the typed ones (unreadFrequencies). Each round searches every used
// offspring at the round's values and keeps its explanations within e^-12 of its best; over those
// the lods are computed again at each trial value: the shares by EM (u_m is the mean posterior of
// "not sampled"; the lods do not change), then ln E, logit s and ln r in turn by golden-section
// search, until a cycle moves none; the next round searches again at the new values, until a
// round moves nothing much. With the true frequencies the likelihood peaks at the simulated
// truth; with the typed ones, which hold every misread as an allele of its own, a parent typed
// with a misread allele is taken to carry it, and the peak lies 20-30% above the true E.
// An EM over the misreads themselves (expected misreads per read) is no substitute: a read that
// carries no information (an untransmitted allele, an unsampled side) counts 1 - p(g)(1 - E)/m(g)
// misreads, which averages below E over typed frequencies and drags the estimate low, the more so
// the more sides are unsampled.

// Everything a product over loci touches is summed in logs, so that many loci never underflow.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/genotype.h"
#include "model/problem.h"
#include "stats/alleleFrequencies.h"

struct ModelParameters {
  double error = 0.01;            // E
  double shiftShare = 0.95;       // s
  double shiftDecay = 0.1;        // r
  double unsampledMothers = 0.1;  // u_m
  double unsampledFathers = 0.1;  // u_f
  // q_m, q_f: of the unsampled mothers (fathers), the share that is a first-degree relative of a
  // candidate mother (father); 0 leaves relatives out of the hypotheses.
  double relativeMothers = 0;
  double relativeFathers = 0;
  std::vector<double> nulls;  // v per locus; a locus past its end, or at 0, has no null
  // m: the share of recorded parents that are wrong (stats/knownParent.h); only records read it.
  double mislabel = 0.05;
};

// A genotype as allele indices into each locus's A, two per locus; UNTYPED where the locus (or
// either allele of it) is missing or an allele is not in A.
using IndexedGenotype = std::vector<std::int16_t>;
inline constexpr std::int16_t UNTYPED = -1;

// The most distinct alleles of one locus: the model keeps two tables of n^2 doubles per locus (1
// GiB at this bound), and an allele index must fit IndexedGenotype.
inline constexpr std::size_t MAX_MODEL_ALLELES = 8000;

// The true allele frequencies behind the typed ones: the p at which reads of population alleles,
// m(o) = sum_t p(t) P(o | t), come out likeliest to be the frequencies given (EM over the true
// allele of each read). Typed frequencies count every misread as an allele of its own, which
// takes a misread for the truth about as often as it happens; the model then explains misreads
// without errors, and the error rate's estimate runs high. Loci past UNREAD_MAX_ALLELES, where
// each round costs its alleles squared, keep the typed frequencies.
inline constexpr std::size_t UNREAD_MAX_ALLELES = 400;
std::vector<LocusAlleles> unreadFrequencies(std::vector<LocusAlleles> loci,
                                            const ModelParameters& parameters);

// "locus K holds N distinct alleles, ..." for the first locus past MAX_MODEL_ALLELES, with the
// usual cause and its fix; nullopt when every locus fits.
std::optional<Problem> tooManyAlleles(const std::vector<LocusAlleles>& loci,
                                      const std::vector<std::string>& names = {});

class ParentageModel {
 public:
  // Each locus's tables are built once, at a cost quadratic in its alleles. Throws
  // std::length_error for a locus past MAX_MODEL_ALLELES (callers check tooManyAlleles first).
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
  // v, z for a parent typed (g1, g2) (UNTYPED: v), u(o), and w for a homozygous offspring o.
  double nullFrequency(std::size_t k) const { return loci[k].null; }
  double transmittedNull(std::size_t k, int g1, int g2) const;
  // e_rel(o) and z_rel for an unsampled first-degree relative of a parent typed (g1, g2).
  double relativeTransmitted(std::size_t k, int g1, int g2, int o) const {
    return 0.5 * (transmitted(k, g1, g2, o) + unrelated(k, o));
  }
  double relativeTransmittedNull(std::size_t k, int g1, int g2) const {
    return 0.5 * (transmittedNull(k, g1, g2) + loci[k].null);
  }
  double unrelated(std::size_t k, int o) const {
    return (1 - loci[k].null) * loci[k].population[o];
  }
  double homozygoteWeight(std::size_t k, int o) const;

  // L_k(M, F) / L_k(0, 0) at locus k for the offspring typed (o1, o2) (not UNTYPED); a null
  // parent is "not sampled", an untyped parent locus the same; with `motherRelative` or
  // `fatherRelative` that side is an unsampled relative of the parent given.
  double locusRatio(std::size_t k, int o1, int o2, const std::int16_t* mother,
                    const std::int16_t* father, bool motherRelative = false,
                    bool fatherRelative = false) const;
  // lod(M, F) of a whole genotype, null for "not sampled"; relatives as in locusRatio.
  double lod(const IndexedGenotype& offspring, const IndexedGenotype* mother,
             const IndexedGenotype* father, bool motherRelative = false,
             bool fatherRelative = false) const;

  // ln pi(h) with n_m mothers and n_f fathers, at the model's shares; a side not sampled is the
  // unrelated one.
  double logPrior(bool motherSampled, bool fatherSampled, std::size_t mothers,
                  std::size_t fathers) const;
  // ln[pi(rel P) / pi(P)] on the mothers' side or the fathers': what naming P's relative in
  // place of P adds to ln pi(h); -infinity where q or u is 0.
  double relativeLogOffset(bool mother) const;
  bool hasRelatives() const {
    return relativeLogOffset(true) > -HUGE_VAL || relativeLogOffset(false) > -HUGE_VAL;
  }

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
    double null = 0;                 // v
  };
  std::size_t cell(std::size_t k, int a, int b) const {
    return static_cast<std::size_t>(a) * loci[k].alleles.alleles.size() +
           static_cast<std::size_t>(b);
  }

  std::vector<Locus> loci;
  ModelParameters values;
};

// ln pi(h) at shares u_m, u_f with n_m mothers and n_f fathers.
double logPriorOf(bool motherSampled, bool fatherSampled, double unsampledMothers,
                  double unsampledFathers, std::size_t mothers, std::size_t fathers);

// Below e^-NEGLIGIBLE_LOG of the likeliest, a hypothesis cannot show in a double sum of a few
// million: posteriorsOf gives it 0.
inline constexpr double NEGLIGIBLE_LOG = 60;

// P(h | offspring) for every hypothesis from its ln pi(h) + lod(h), in the order given; the sum
// is taken from the largest term, so that no term underflows the rest away, and a term below
// e^-NEGLIGIBLE_LOG of it is 0.
std::vector<double> posteriorsOf(const std::vector<double>& logScores);
