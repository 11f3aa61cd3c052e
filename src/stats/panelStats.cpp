#include "stats/panelStats.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <utility>

#include "model/alleles.h"
#include "model/parallel.h"
#include "simulate/rng.h"
#include "stats/alleleFrequencies.h"

namespace {

// Rows per block of the genotype count: large enough that merging the blocks' maps costs little.
constexpr std::size_t ROWS_PER_BLOCK = 16384;
constexpr double TIE = 1e-6;
// Steps between recomputing log P from the counts, so that rounding in its running sum stays far
// below TIE.
constexpr std::int64_t RESYNC = 1024;
constexpr int EM_ITERATIONS = 100000;
constexpr double EM_TOLERANCE = 1e-14;
constexpr double ZERO_NULL = 1e-10;

std::uint64_t pairKey(int x, int y) {
  if (x > y) std::swap(x, y);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
         static_cast<std::uint32_t>(y);
}

// Counts by genotype key, open addressing: a locus has a few hundred genotypes, and a standard
// map spent most of the count of a million rows on allocation and hashing.
class PairCounts {
 public:
  std::int64_t& operator[](std::uint64_t key) {
    if (2 * (filled + 1) > slotKeys.size()) grow();
    std::size_t at = slot(key);
    while (slotKeys[at] != EMPTY && slotKeys[at] != key) at = (at + 1) & (slotKeys.size() - 1);
    if (slotKeys[at] == EMPTY) {
      slotKeys[at] = key;
      ++filled;
    }
    return slotCounts[at];
  }
  template <typename Visit>
  void forEach(const Visit& visit) const {
    for (std::size_t at = 0; at < slotKeys.size(); ++at) {
      if (slotKeys[at] != EMPTY) visit(slotKeys[at], slotCounts[at]);
    }
  }

 private:
  // No genotype has this key: both alleles would be -1, which the reader never keeps.
  static constexpr std::uint64_t EMPTY = ~std::uint64_t{0};

  std::size_t slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> 32) & (slotKeys.size() - 1);
  }
  void grow() {
    std::vector<std::uint64_t> oldKeys = std::move(slotKeys);
    std::vector<std::int64_t> oldCounts = std::move(slotCounts);
    slotKeys.assign(std::max<std::size_t>(64, 2 * oldKeys.size()), EMPTY);
    slotCounts.assign(slotKeys.size(), 0);
    filled = 0;
    for (std::size_t at = 0; at < oldKeys.size(); ++at) {
      if (oldKeys[at] != EMPTY) (*this)[oldKeys[at]] = oldCounts[at];
    }
  }

  std::vector<std::uint64_t> slotKeys;
  std::vector<std::int64_t> slotCounts;
  std::size_t filled = 0;
};

LocusGenotypes fromPairs(const PairCounts& pairs) {
  LocusGenotypes locus;
  pairs.forEach([&locus](std::uint64_t key, std::int64_t /*count*/) {
    locus.alleles.push_back(static_cast<int>(static_cast<std::uint32_t>(key >> 32)));
    locus.alleles.push_back(static_cast<int>(static_cast<std::uint32_t>(key)));
  });
  std::sort(locus.alleles.begin(), locus.alleles.end());
  locus.alleles.erase(std::unique(locus.alleles.begin(), locus.alleles.end()), locus.alleles.end());
  const std::size_t k = locus.alleles.size();
  locus.counts.assign(k * (k + 1) / 2, 0);
  const auto index = [&locus](int allele) {
    return static_cast<std::size_t>(
        std::lower_bound(locus.alleles.begin(), locus.alleles.end(), allele) -
        locus.alleles.begin());
  };
  pairs.forEach([&](std::uint64_t key, std::int64_t count) {
    const std::size_t i = index(static_cast<int>(static_cast<std::uint32_t>(key >> 32)));
    const std::size_t j = index(static_cast<int>(static_cast<std::uint32_t>(key)));
    locus.counts[LocusGenotypes::cell(i, j)] += count;
  });
  return locus;
}

// Allele copies per allele: 2 n_ii + sum_{j != i} n_ij.
std::vector<std::int64_t> alleleCounts(const LocusGenotypes& locus) {
  const std::size_t k = locus.alleles.size();
  std::vector<std::int64_t> copies(k, 0);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      copies[i] += locus.count(i, j);
      copies[j] += locus.count(i, j);
    }
  }
  return copies;
}

// log n! for n up to the largest cell a table with N individuals can hold.
std::vector<double> logFactorials(std::int64_t n) {
  std::vector<double> table(static_cast<std::size_t>(n) + 1, 0.0);
  for (std::size_t i = 2; i < table.size(); ++i) {
    table[i] = table[i - 1] + std::log(static_cast<double>(i));
  }
  return table;
}

// log P(n) up to the terms that only depend on the allele counts: H log 2 - sum log n_ij!.
double tableLog(const std::vector<std::int64_t>& counts, std::size_t k,
                const std::vector<double>& logFactorial) {
  double sum = 0;
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      const std::int64_t n = counts[LocusGenotypes::cell(i, j)];
      sum -= logFactorial[static_cast<std::size_t>(n)];
      if (i != j) sum += static_cast<double>(n) * std::log(2.0);
    }
  }
  return sum;
}

// A uniform double in [0, 1) from 53 bits.
double uniform(Rng& rng) { return static_cast<double>(rng.next() >> 11) * 0x1.0p-53; }

}  // namespace

std::int64_t LocusGenotypes::typed() const {
  std::int64_t sum = 0;
  for (const std::int64_t n : counts) sum += n;
  return sum;
}

LocusGenotypes genotypesOf(const std::vector<std::pair<int, int>>& genotypes) {
  PairCounts pairs;
  for (const auto& [x, y] : genotypes) ++pairs[pairKey(x, y)];
  return fromPairs(pairs);
}

namespace {

// `rowAt(r)` gives row r's values as a span, for r below `rows`.
template <typename RowAt>
std::vector<LocusGenotypes> countGenotypes(std::size_t rows, const RowAt& rowAt, std::size_t nLoci,
                                           unsigned threads) {
  const std::size_t blocks = (rows + ROWS_PER_BLOCK - 1) / ROWS_PER_BLOCK;
  std::vector<std::vector<PairCounts>> perBlock(blocks, std::vector<PairCounts>(nLoci));
  inBlocks(blocks, threads, [&](std::size_t block, unsigned /*worker*/) {
    std::vector<PairCounts>& counts = perBlock[block];
    const std::size_t end = std::min(rows, (block + 1) * ROWS_PER_BLOCK);
    for (std::size_t r = block * ROWS_PER_BLOCK; r < end; ++r) {
      const std::span<const int> row = rowAt(r);
      const std::size_t loci = std::min(nLoci, row.size() / 2);
      for (std::size_t k = 0; k < loci; ++k) {
        const int x = row[2 * k];
        const int y = row[2 * k + 1];
        if (isTyped(x) && isTyped(y)) ++counts[k][pairKey(x, y)];
      }
    }
  });
  std::vector<LocusGenotypes> loci(nLoci);
  inBlocks(nLoci, threads, [&](std::size_t k, unsigned /*worker*/) {
    PairCounts all;
    for (std::vector<PairCounts>& block : perBlock) {
      block[k].forEach([&all](std::uint64_t key, std::int64_t count) { all[key] += count; });
      block[k] = PairCounts();
    }
    loci[k] = fromPairs(all);
  });
  return loci;
}

}  // namespace

std::vector<LocusGenotypes> panelGenotypes(const std::vector<std::vector<int>>& parentRows,
                                           const std::vector<std::vector<int>>& sonRows,
                                           std::size_t nLoci, unsigned threads) {
  const auto rowAt = [&](std::size_t r) {
    return std::span<const int>(r < parentRows.size() ? parentRows[r]
                                                      : sonRows[r - parentRows.size()]);
  };
  return countGenotypes(parentRows.size() + sonRows.size(), rowAt, nLoci, threads);
}

std::vector<LocusGenotypes> panelGenotypes(std::span<const int* const> rows, std::size_t nLoci,
                                           unsigned threads) {
  const auto rowAt = [&](std::size_t r) { return std::span<const int>(rows[r], 2 * nLoci); };
  return countGenotypes(rows.size(), rowAt, nLoci, threads);
}

std::vector<double> plainFrequencies(const LocusGenotypes& locus) {
  const std::vector<std::int64_t> copies = alleleCounts(locus);
  const double total = 2.0 * static_cast<double>(locus.typed());
  std::vector<double> p(copies.size());
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<double>(copies[i]) / total;
  return p;
}

double batchMeanVariance(const std::vector<double>& shares) {
  const std::size_t b = shares.size();
  if (b < 2) return 0;
  double mean = 0;
  for (const double x : shares) mean += x;
  mean /= static_cast<double>(b);
  const auto covariance = [&](std::size_t lag) {
    double sum = 0;
    for (std::size_t i = lag; i < b; ++i) sum += (shares[i] - mean) * (shares[i - lag] - mean);
    return sum / static_cast<double>(b);
  };
  const double c0 = covariance(0);
  if (c0 <= 0) return 0;
  double tau = 1;
  for (std::size_t lag = 1; lag < b / 2; ++lag) {
    const double rho = covariance(lag) / c0;
    if (rho <= 0) break;
    tau += 2 * rho;
  }
  const auto n = static_cast<double>(b);
  return c0 * n / (n - 1) * tau / n;
}

namespace {

// The steps of one batch: the typed individuals, within [minBatchSteps, the steps that let every
// chain run its minBatches].
std::int64_t batchLength(std::int64_t n, const HweOptions& options) {
  const std::int64_t most = options.maxSteps / (options.chains * options.minBatches);
  return std::clamp(n, options.minBatchSteps, std::max(options.minBatchSteps, most));
}

struct HweChain {
  std::vector<double> shares;
  std::int64_t steps = 0;
};

// One of a locus's `chains` independent chains: its batches' shares. It stops once the batches
// it has would give the whole test the error target, or at its share of the steps.
HweChain runChain(const LocusGenotypes& locus, const HweOptions& options, std::uint64_t seed,
                  std::int64_t chains, const std::vector<double>& logFactorial) {
  const std::size_t k = locus.alleles.size();
  HweChain result;
  const std::int64_t n = locus.typed();
  std::vector<std::int64_t> counts = locus.counts;
  const double observed = tableLog(counts, k, logFactorial);
  double current = observed;

  const std::int64_t batchSteps = batchLength(n, options);
  const std::int64_t maxSteps = options.maxSteps / chains;
  // Every chain under this keeps the mean of the chains' estimates under the target.
  const double target = options.targetError * std::sqrt(static_cast<double>(chains));
  Rng rng(seed);
  const auto kInt = static_cast<std::uint64_t>(k);
  std::int64_t sinceResync = 0;
  // One proposal; true when the table changed.
  // Cells by allele pair, so that a step needs no index arithmetic.
  std::vector<std::size_t> cellOf(k * k);
  for (std::size_t x = 0; x < k; ++x) {
    for (std::size_t y = 0; y < k; ++y) cellOf[x * k + y] = LocusGenotypes::cell(x, y);
  }
  const auto logOf = [&logFactorial](std::int64_t m) {
    return logFactorial[static_cast<std::size_t>(m)] -
           logFactorial[static_cast<std::size_t>(m - 1)];
  };
  // One proposal. Moving one individual from {i,a} and one from {j,b} to {i,b} and {j,a} over
  // ordered pairs a != b also makes the reverse move (a and b swapped), so no direction is drawn.
  // P(new) / P(old) as a ratio of counts; a logarithm only for an accepted move.
  const auto step = [&] {
    // Two 32-bit draws from each word, scaled rather than divided: the bias, k / 2^32, is far
    // below anything the chain could show.
    const auto scaled = [](std::uint64_t bits, std::uint64_t range) {
      return static_cast<std::size_t>(((bits & 0xffffffffULL) * range) >> 32);
    };
    const std::uint64_t first = rng.next();
    const std::uint64_t second = rng.next();
    const std::size_t i = scaled(first, kInt);
    std::size_t j = scaled(first >> 32, kInt - 1);
    j += j >= i ? 1 : 0;
    const std::size_t a = scaled(second, kInt);
    std::size_t b = scaled(second >> 32, kInt - 1);
    b += b >= a ? 1 : 0;
    // Metropolis: a move with P(new) / P(old) = up / down is kept with min(1, up / down), without
    // dividing.
    const auto keep = [&rng](double up, double down) {
      return up >= down || uniform(rng) * down < up;
    };
    double delta = 0;
    if (i == b && j == a) {
      // Two {i,j} become {i,i} and {j,j}.
      const std::size_t h = cellOf[i * k + j];
      const std::int64_t pairs = counts[h];
      if (pairs < 2) return;
      const std::size_t ii = cellOf[i * k + i];
      const std::size_t jj = cellOf[j * k + j];
      if (!keep(static_cast<double>(pairs) * static_cast<double>(pairs - 1),
                4.0 * static_cast<double>(counts[ii] + 1) * static_cast<double>(counts[jj] + 1))) {
        return;
      }
      delta = logOf(pairs) + logOf(pairs - 1) - logOf(counts[ii] + 1) - logOf(counts[jj] + 1) -
              2 * std::log(2.0);
      counts[h] -= 2;
      ++counts[ii];
      ++counts[jj];
    } else if (i == a && j == b) {
      // {i,i} and {j,j} become two {i,j}.
      const std::size_t ii = cellOf[i * k + i];
      const std::size_t jj = cellOf[j * k + j];
      const std::size_t h = cellOf[i * k + j];
      if (counts[ii] == 0 || counts[jj] == 0) return;
      const std::int64_t pairs = counts[h];
      if (!keep(4.0 * static_cast<double>(counts[ii]) * static_cast<double>(counts[jj]),
                static_cast<double>(pairs + 1) * static_cast<double>(pairs + 2))) {
        return;
      }
      delta = logOf(counts[ii]) + logOf(counts[jj]) - logOf(pairs + 1) - logOf(pairs + 2) +
              2 * std::log(2.0);
      --counts[ii];
      --counts[jj];
      counts[h] += 2;
    } else {
      const std::size_t down[2] = {cellOf[i * k + a], cellOf[j * k + b]};
      const std::size_t up[2] = {cellOf[i * k + b], cellOf[j * k + a]};
      const std::int64_t n0 = counts[down[0]];
      const std::int64_t n1 = counts[down[1]];
      if (n0 == 0 || n1 == 0) return;
      const std::int64_t m0 = counts[up[0]] + 1;
      const std::int64_t m1 = counts[up[1]] + 1;
      // Heterozygotes gained.
      const int by = static_cast<int>(i != b) + static_cast<int>(j != a) -
                     static_cast<int>(i != a) - static_cast<int>(j != b);
      constexpr double POWERS[5] = {0.25, 0.5, 1, 2, 4};
      if (!keep(static_cast<double>(n0) * static_cast<double>(n1) *
                    POWERS[static_cast<std::size_t>(by + 2)],
                static_cast<double>(m0) * static_cast<double>(m1))) {
        return;
      }
      delta =
          logOf(n0) + logOf(n1) - logOf(m0) - logOf(m1) + static_cast<double>(by) * std::log(2.0);
      --counts[down[0]];
      --counts[down[1]];
      ++counts[up[0]];
      ++counts[up[1]];
    }
    current += delta;
    if (++sinceResync == RESYNC) {
      current = tableLog(counts, k, logFactorial);
      sinceResync = 0;
    }
  };

  for (std::int64_t s = 0; s < options.burnIn; ++s) step();
  result.steps = options.burnIn;
  double sum = 0;
  double squares = 0;
  for (;;) {
    std::int64_t atMost = 0;
    for (std::int64_t s = 0; s < batchSteps; ++s) {
      step();
      atMost += current <= observed + TIE;
    }
    result.steps += batchSteps;
    const double share = static_cast<double>(atMost) / static_cast<double>(batchSteps);
    result.shares.push_back(share);
    sum += share;
    squares += share * share;
    const auto b = static_cast<double>(result.shares.size());
    const double mean = sum / b;
    const double variance = b > 1 ? std::max(0.0, (squares - b * mean * mean) / (b - 1)) : 0;
    // The batches' own spread first, as it is cheap; then with their autocorrelation, which only
    // widens it.
    const bool enough = static_cast<std::int64_t>(result.shares.size()) >= options.minBatches &&
                        std::sqrt(variance / b) < target &&
                        std::sqrt(batchMeanVariance(result.shares)) < target;
    if (enough || result.steps + batchSteps > maxSteps) break;
  }
  return result;
}

// Each chain its own stream, so that a chain draws the same steps whatever runs beside it.
std::uint64_t chainSeed(std::uint64_t seed, std::int64_t chain) {
  return seed ^ (0xd1b54a32d192ed03ULL * static_cast<std::uint64_t>(chain + 1));
}

// The mean of the chains' estimates, each its batches' mean; the chains are independent, so its
// variance is the sum of theirs over chains^2.
HweTest combined(const std::vector<HweChain>& chains) {
  HweTest test;
  double mean = 0;
  double variance = 0;
  for (const HweChain& chain : chains) {
    test.steps += chain.steps;
    const auto b = static_cast<double>(chain.shares.size());
    double sum = 0;
    for (const double share : chain.shares) sum += share;
    const double chainMean = sum / b;
    mean += chainMean;
    variance += batchMeanVariance(chain.shares);
  }
  const auto c = static_cast<double>(chains.size());
  test.p = mean / c;
  test.standardError = std::sqrt(variance) / c;
  return test;
}

}  // namespace

HweTest hweTest(const LocusGenotypes& locus, const HweOptions& options, std::uint64_t seed) {
  if (locus.alleles.size() < 2) return {};
  assert(locus.typed() >= 1);
  const std::vector<double> logFactorial = logFactorials(locus.typed());
  std::vector<HweChain> chains;
  for (std::int64_t c = 0; c < options.chains; ++c) {
    chains.push_back(runChain(locus, options, chainSeed(seed, c), options.chains, logFactorial));
  }
  return combined(chains);
}

namespace {

struct NullFit {
  double r = 0;
  std::vector<double> p;  // sums to 1 - r
};

// log L(p, r) of the typed genotypes, as the header gives it.
double nullLogLikelihood(const LocusGenotypes& locus, const NullFit& fit) {
  const std::size_t k = locus.alleles.size();
  double sum = 0;
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      const auto n = static_cast<double>(locus.count(i, j));
      if (n == 0) continue;
      const double pi = fit.p[i];
      sum += n * std::log(i == j ? pi * pi + 2 * pi * fit.r : 2 * pi * fit.p[j]);
    }
  }
  return sum - static_cast<double>(locus.typed()) * std::log(1 - fit.r * fit.r);
}

NullFit nullFit(const LocusGenotypes& locus) {
  const std::size_t k = locus.alleles.size();
  if (k < 2) return {0, plainFrequencies(locus)};
  assert(locus.typed() >= 1);
  const auto n = static_cast<double>(locus.typed());
  std::vector<double> homozygotes(k);
  std::vector<double> heterozygousCopies(k, 0);
  for (std::size_t i = 0; i < k; ++i) {
    homozygotes[i] = static_cast<double>(locus.count(i, i));
    for (std::size_t j = 0; j < k; ++j) {
      if (j != i) heterozygousCopies[i] += static_cast<double>(locus.count(i, j));
    }
  }
  // An interior start: EM never leaves r = 0.
  double r = 0.1;
  std::vector<double> p = plainFrequencies(locus);
  for (double& x : p) x *= 1 - r;
  for (int iteration = 0; iteration < EM_ITERATIONS; ++iteration) {
    const double doubleNulls = n * r * r / (1 - r * r);
    const double total = 2 * (n + doubleNulls);
    double nullCopies = 2 * doubleNulls;
    for (std::size_t i = 0; i < k; ++i) {
      const double carriers = homozygotes[i] * 2 * r / (p[i] + 2 * r);
      nullCopies += carriers;
      p[i] = (heterozygousCopies[i] + 2 * homozygotes[i] - carriers) / total;
    }
    const double next = nullCopies / total;
    const bool settled = std::abs(next - r) < EM_TOLERANCE;
    r = next;
    if (settled) break;
  }
  // At the boundary EM only creeps towards 0.
  if (r < ZERO_NULL) return {0, plainFrequencies(locus)};
  return {r, p};
}

}  // namespace

double nullFrequency(const LocusGenotypes& locus) { return nullFit(locus).r; }

double nullTest(const LocusGenotypes& locus) {
  if (locus.alleles.size() < 2) return 1;
  const NullFit fit = nullFit(locus);
  if (fit.r == 0) return 1;
  const double statistic =
      2 * (nullLogLikelihood(locus, fit) - nullLogLikelihood(locus, {0, plainFrequencies(locus)}));
  if (!(statistic > 0)) return 1;
  // Half a chi-square of one degree of freedom, and half a point mass at 0.
  return 0.5 * std::erfc(std::sqrt(statistic / 2));
}

std::vector<double> modelNulls(const std::vector<LocusGenotypes>& loci) {
  std::vector<double> nulls;
  nulls.reserve(loci.size());
  for (const LocusGenotypes& locus : loci) {
    const bool flagged = locus.typed() > 0 && nullTest(locus) < NULL_TEST_LEVEL;
    nulls.push_back(flagged ? nullFrequency(locus) : 0);
  }
  return nulls;
}

Exclusion exclusionOf(const std::vector<double>& frequencies) {
  std::array<double, 7> a{};
  for (const double p : frequencies) {
    double power = p;
    for (std::size_t m = 1; m < a.size(); ++m) {
      a[m] += power;
      power *= p;
    }
  }
  Exclusion e;
  e.first = 1 - 4 * a[2] + 2 * a[2] * a[2] + 4 * a[3] - 3 * a[4];
  e.second = 1 - 2 * a[2] + a[3] + 2 * a[4] - 3 * a[5] - 2 * a[2] * a[2] + 3 * a[2] * a[3];
  e.pair = 1 + 4 * a[4] - 4 * a[5] - 3 * a[6] - 8 * a[2] * a[2] + 8 * a[2] * a[3] + 2 * a[3] * a[3];
  return e;
}

Exclusion combinedExclusion(const std::vector<Exclusion>& loci) {
  Exclusion kept{1, 1, 1};
  for (const Exclusion& e : loci) {
    kept.first *= 1 - e.first;
    kept.second *= 1 - e.second;
    kept.pair *= 1 - e.pair;
  }
  return {1 - kept.first, 1 - kept.second, 1 - kept.pair};
}

namespace {

// Every statistic of a locus but the Hardy-Weinberg test.
LocusStats withoutTest(const LocusGenotypes& genotypes) {
  LocusStats s;
  s.alleles = genotypes.alleles.size();
  s.typed = genotypes.typed();
  if (s.typed == 0) return s;
  const auto n = static_cast<double>(s.typed);
  double homozygotes = 0;
  for (std::size_t i = 0; i < s.alleles; ++i) {
    homozygotes += static_cast<double>(genotypes.count(i, i));
  }
  s.ho = (n - homozygotes) / n;
  const std::vector<double> p = plainFrequencies(genotypes);
  double a2 = 0;
  double pairs = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    a2 += p[i] * p[i];
    for (std::size_t j = 0; j < i; ++j) pairs += 2 * p[i] * p[i] * p[j] * p[j];
  }
  s.he = 2 * n / (2 * n - 1) * (1 - a2);
  s.pic = 1 - a2 - pairs;
  s.f = s.he > 0 ? 1 - s.ho / s.he : 0;
  s.null = nullFrequency(genotypes);
  s.nullP = nullTest(genotypes);
  s.exclusion = exclusionOf(p);
  return s;
}

// Each locus its own stream, so that a locus's p-value does not depend on the others.
std::uint64_t locusSeed(std::uint64_t seed, std::size_t locus) {
  return seed ^ (0x9e3779b97f4a7c15ULL * (locus + 1));
}

}  // namespace

LocusStats locusStats(const LocusGenotypes& genotypes, const HweOptions& options,
                      std::size_t locus) {
  LocusStats s = withoutTest(genotypes);
  if (s.typed > 0) s.hwe = hweTest(genotypes, options, locusSeed(options.seed, locus));
  return s;
}

std::vector<LocusStats> panelStats(const std::vector<LocusGenotypes>& loci,
                                   const HweOptions& options, unsigned threads) {
  std::vector<LocusStats> stats(loci.size());
  std::int64_t largest = 0;
  for (const LocusGenotypes& locus : loci) largest = std::max(largest, locus.typed());
  const std::vector<double> logFactorial = logFactorials(largest);
  // The chains of every locus as tasks of their own, so that a few large loci keep every core
  // busy; each chain's seed fixes its steps, so the result does not depend on the threads.
  const auto chains = static_cast<std::size_t>(options.chains);
  std::vector<HweChain> runs(loci.size() * chains);
  inBlocks(runs.size(), threads, [&](std::size_t task, unsigned /*worker*/) {
    const std::size_t k = task / chains;
    const auto c = static_cast<std::int64_t>(task % chains);
    if (loci[k].alleles.size() < 2) return;
    runs[task] = runChain(loci[k], options, chainSeed(locusSeed(options.seed, k), c),
                          options.chains, logFactorial);
  });
  inBlocks(loci.size(), threads, [&](std::size_t k, unsigned /*worker*/) {
    stats[k] = withoutTest(loci[k]);
    if (loci[k].alleles.size() < 2) return;
    const auto from = runs.begin() + static_cast<std::ptrdiff_t>(k * chains);
    stats[k].hwe =
        combined(std::vector<HweChain>(from, from + static_cast<std::ptrdiff_t>(chains)));
  });
  return stats;
}
