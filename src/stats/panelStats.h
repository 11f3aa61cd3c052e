#pragma once

// How strong a marker panel is and which of its loci misbehave: the per-locus statistics of
// `parentage-tools loci`, each computed from one locus's genotype counts.
//
// Symbols, for one locus:
//   N        individuals typed at the locus (both alleles present), parents and offspring alike
//   n_ij     individuals of genotype {A_i, A_j}; n_ii homozygotes of A_i
//   k        distinct alleles among the typed individuals
//   p_i      = (2 n_ii + sum_{j != i} n_ij) / 2N, counted plainly (no pseudo-count)
//   a_m      = sum_i p_i^m
//
// Heterozygosity
//   Ho  = (N - sum_i n_ii) / N
//   He  = 2N / (2N - 1) * (1 - a_2)                          unbiased; Nei (1978), Genetics 89:583
//   PIC = 1 - a_2 - sum_{i<j} 2 p_i^2 p_j^2                  Botstein et al. (1980), Am J Hum
//                                                             Genet 32:314
//   F   = 1 - Ho / He                                         above 0: fewer heterozygotes than
//                                                             Hardy-Weinberg proportions give
//
// Exact Hardy-Weinberg test (Guo and Thompson 1992, Biometrics 48:361). Given the allele counts,
// the probability of a table of genotype counts under Hardy-Weinberg proportions is
//   P(n) = N! prod_i (2N p_i)! 2^H / ((2N)! prod_{i<=j} n_ij!),   H = sum_{i<j} n_ij,
// and the p-value is the total P of the tables no likelier than the observed one. It is estimated
// by Guo and Thompson's Markov chain over the tables with the observed allele counts: pick alleles
// i != j and k != l at random (ordered pairs, so that the move and its reverse, k and l swapped,
// are proposed alike), move one individual from {i,k} and one from {j,l} to {i,l} and {j,k}, and
// accept with min(1, P(new) / P(old)). After a burn-in
// the chain runs in batches; its estimate is the mean of its batches' shares of steps at tables
// no likelier than the observed one (log P within 1e-6 counts as equal), with the standard error
// se_c^2 = s^2 tau / b over its b batches of variance s^2, with tau = 1 + 2 sum_l rho_l the
// batches' integrated autocorrelation, summed while rho_l stays above 0 (Sokal's window): on
// large tables the chain moves slower than a batch, and the batches' spread alone understated it
// 1.3-1.9 times. A few independent chains
// (HweOptions::chains, C) each start from the observed table; the p-value is the mean of their
// estimates and its standard error sqrt(sum se_c^2) / C. A chain adds batches until se_c is below
// HweOptions::targetError * sqrt(C), which puts the test's under the target, or until its 1 / C
// of HweOptions::maxSteps, which bounds the time.
//
// Null allele (Dakin and Avise 2004, Heredity 93:504: the EM estimate under Hardy-Weinberg). An
// allele A_0 of frequency r that the typing cannot see turns A_i A_0 into an apparent homozygote
// and A_0 A_0 into a missing genotype, which is not counted among the N typed. The likelihood of
// the N typed genotypes, conditioned on being typed, is
//   L(p, r) = prod_{i<j} (2 p_i p_j)^n_ij prod_i (p_i^2 + 2 p_i r)^n_ii / (1 - r^2)^N,
//   with sum_i p_i + r = 1,
// and r is its maximum, found by EM (Dempster, Laird and Rubin 1977, with the untyped double nulls
// as missing data): each iteration splits n_ii into A_i A_i and A_i A_0 in the ratio p_i : 2r,
// expects B = N r^2 / (1 - r^2) double nulls beside the typed, and counts alleles again over the
// 2(N + B) copies. A null allele is flagged where the likelihood-ratio test of r > 0 against r = 0
// rejects at NULL_TEST_LEVEL: with LR = 2 (log L(p^, r^) - log L(p~, 0)), p~ the plain
// frequencies, and r = 0 on the boundary of the parameter space, LR is distributed as half a
// chi-square of one degree of freedom and half a point mass at 0 (Self and Liang 1987, JASA
// 82:605), so the p-value is erfc(sqrt(LR / 2)) / 2. A fixed floor on r would flag sampling noise
// in small tables and miss real nulls in none.
//
// Exclusion probabilities (Jamieson and Taylor 1997, Anim Genet 28:397): the chance that an
// unrelated candidate is excluded, in a population in Hardy-Weinberg proportions,
//   excl1     = 1 - 4 a_2 + 2 a_2^2 + 4 a_3 - 3 a_4                  first parent, other unknown
//   excl2     = 1 - 2 a_2 + a_3 + 2 a_4 - 3 a_5 - 2 a_2^2 + 3 a_2 a_3    second parent, the first
//                                                                     known
//   excl_pair = 1 + 4 a_4 - 4 a_5 - 3 a_6 - 8 a_2^2 + 8 a_2 a_3 + 2 a_3^2    a candidate pair
// and over independent loci the panel excludes 1 - prod (1 - excl); prod (1 - excl) is the
// panel's non-exclusion probability.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Genotype counts of one locus.
struct LocusGenotypes {
  std::vector<int> alleles;  // distinct, ascending
  // Individuals of genotype {alleles[i], alleles[j]}, i >= j, at index i (i + 1) / 2 + j.
  std::vector<std::int64_t> counts;

  static std::size_t cell(std::size_t i, std::size_t j) {
    return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
  }
  std::int64_t count(std::size_t i, std::size_t j) const { return counts[cell(i, j)]; }
  std::int64_t typed() const;
};

// Genotypes given as allele pairs, either order; the tests' way in.
LocusGenotypes genotypesOf(const std::vector<std::pair<int, int>>& genotypes);

// Per locus, the genotypes of every row of both tables typed at it (both alleles neither missing
// nor invalid). Rows as read: two alleles per locus first; a parent's identifier is not read.
// Counted on up to `threads` threads; the result does not depend on their number.
std::vector<LocusGenotypes> panelGenotypes(const std::vector<std::vector<int>>& parentRows,
                                           const std::vector<std::vector<int>>& sonRows,
                                           std::size_t nLoci, unsigned threads);
// The same for rows given by where their alleles start, each holding 2 nLoci of them.
std::vector<LocusGenotypes> panelGenotypes(std::span<const int* const> rows, std::size_t nLoci,
                                           unsigned threads);

// A locus's null is flagged, and modelled by best --nulls auto, where nullTest is below this.
inline constexpr double NULL_TEST_LEVEL = 0.01;

struct HweOptions {
  std::uint64_t seed = 1;
  double targetError = 0.01;
  std::int64_t burnIn = 1000;
  std::int64_t minBatches = 20;  // per chain
  // Steps of a batch: the typed individuals, within [minBatchSteps, maxSteps / (chains *
  // minBatches)], so that a batch is long enough for the chain to move through large tables.
  std::int64_t minBatchSteps = 1000;
  std::int64_t maxSteps = 4000000;
  // Independent chains from the observed table, each with its share of the steps and its own
  // burn-in.
  std::int64_t chains = 4;
};

struct HweTest {
  double p = 1;
  double standardError = 0;
  std::int64_t steps =
      0;  // 0: one allele, so a single table has these allele counts and p is exactly 1
};

// The variance of the mean of a chain's batch shares, their autocorrelation counted (above).
double batchMeanVariance(const std::vector<double>& shares);

// The chain seeded with `seed`; needs N >= 1.
HweTest hweTest(const LocusGenotypes& locus, const HweOptions& options, std::uint64_t seed);

// The null-allele frequency r of the EM above; needs N >= 1. 0 when the typed genotypes hold at
// most one allele, where r is not identified.
double nullFrequency(const LocusGenotypes& locus);

// The p-value of the likelihood-ratio test of r > 0 against r = 0; 1 where r^ is 0 or not
// identified. Needs N >= 1.
double nullTest(const LocusGenotypes& locus);

// Per locus, nullFrequency for the parentage model (ModelParameters::nulls): 0 where nullTest does
// not reject r = 0 and at a locus nobody was typed at.
std::vector<double> modelNulls(const std::vector<LocusGenotypes>& loci);

struct Exclusion {
  double first = 0;
  double second = 0;
  double pair = 0;
};

// From allele frequencies summing to 1.
Exclusion exclusionOf(const std::vector<double>& frequencies);
// 1 - prod (1 - excl) over the loci, per kind.
Exclusion combinedExclusion(const std::vector<Exclusion>& loci);

struct LocusStats {
  std::size_t alleles = 0;
  std::int64_t typed = 0;
  // The rest are meaningful only with typed > 0; f also needs he > 0.
  double ho = 0;
  double he = 0;
  double pic = 0;
  double f = 0;
  HweTest hwe;
  double null = 0;
  double nullP = 1;  // nullTest
  Exclusion exclusion;
};

// The plain frequencies p_i of the alleles, in allele order.
std::vector<double> plainFrequencies(const LocusGenotypes& locus);

// Every statistic of one locus, the chain seeded from options.seed and `locus` (its index), so that
// each locus draws the same steps whatever runs beside it.
LocusStats locusStats(const LocusGenotypes& genotypes, const HweOptions& options,
                      std::size_t locus);

// locusStats of every locus, on up to `threads` threads.
std::vector<LocusStats> panelStats(const std::vector<LocusGenotypes>& loci,
                                   const HweOptions& options, unsigned threads);
