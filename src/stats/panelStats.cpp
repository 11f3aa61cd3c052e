#include "stats/panelStats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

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

using PairCounts = std::unordered_map<std::uint64_t, std::int64_t>;

LocusGenotypes fromPairs(const PairCounts& pairs) {
  LocusGenotypes locus;
  for (const auto& [key, count] : pairs) {
    locus.alleles.push_back(static_cast<int>(static_cast<std::uint32_t>(key >> 32)));
    locus.alleles.push_back(static_cast<int>(static_cast<std::uint32_t>(key)));
  }
  std::sort(locus.alleles.begin(), locus.alleles.end());
  locus.alleles.erase(std::unique(locus.alleles.begin(), locus.alleles.end()), locus.alleles.end());
  const std::size_t k = locus.alleles.size();
  locus.counts.assign(k * (k + 1) / 2, 0);
  const auto index = [&locus](int allele) {
    return static_cast<std::size_t>(
        std::lower_bound(locus.alleles.begin(), locus.alleles.end(), allele) -
        locus.alleles.begin());
  };
  for (const auto& [key, count] : pairs) {
    const std::size_t i = index(static_cast<int>(static_cast<std::uint32_t>(key >> 32)));
    const std::size_t j = index(static_cast<int>(static_cast<std::uint32_t>(key)));
    locus.counts[LocusGenotypes::cell(i, j)] += count;
  }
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

std::vector<LocusGenotypes> panelGenotypes(const std::vector<std::vector<int>>& parentRows,
                                           const std::vector<std::vector<int>>& sonRows,
                                           std::size_t nLoci, unsigned threads) {
  const std::size_t rows = parentRows.size() + sonRows.size();
  const std::size_t blocks = (rows + ROWS_PER_BLOCK - 1) / ROWS_PER_BLOCK;
  std::vector<std::vector<PairCounts>> perBlock(blocks, std::vector<PairCounts>(nLoci));
  inBlocks(blocks, threads, [&](std::size_t block, unsigned /*worker*/) {
    std::vector<PairCounts>& counts = perBlock[block];
    const std::size_t end = std::min(rows, (block + 1) * ROWS_PER_BLOCK);
    for (std::size_t r = block * ROWS_PER_BLOCK; r < end; ++r) {
      const std::vector<int>& row =
          r < parentRows.size() ? parentRows[r] : sonRows[r - parentRows.size()];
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
      for (const auto& [key, count] : block[k]) all[key] += count;
      PairCounts().swap(block[k]);
    }
    loci[k] = fromPairs(all);
  });
  return loci;
}

std::vector<double> plainFrequencies(const LocusGenotypes& locus) {
  const std::vector<std::int64_t> copies = alleleCounts(locus);
  const double total = 2.0 * static_cast<double>(locus.typed());
  std::vector<double> p(copies.size());
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<double>(copies[i]) / total;
  return p;
}

HweTest hweTest(const LocusGenotypes& locus, const HweOptions& options, std::uint64_t seed) {
  const std::size_t k = locus.alleles.size();
  HweTest result;
  if (k < 2) return result;
  const std::int64_t n = locus.typed();
  const std::vector<double> logFactorial = logFactorials(n);
  std::vector<std::int64_t> counts = locus.counts;
  const double observed = tableLog(counts, k, logFactorial);
  double current = observed;

  const std::int64_t batchSteps =
      std::clamp(n, options.minBatchSteps,
                 std::max(options.minBatchSteps, options.maxSteps / options.minBatches));
  Rng rng(seed);
  const auto kInt = static_cast<std::uint64_t>(k);
  std::int64_t sinceResync = 0;
  // One proposal; true when the table changed.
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
    const int sign = (rng.next() >> 63) != 0 ? 1 : -1;
    // Up to four cells; cells that coincide add their changes.
    std::array<std::size_t, 4> cells{LocusGenotypes::cell(i, a), LocusGenotypes::cell(j, b),
                                     LocusGenotypes::cell(i, b), LocusGenotypes::cell(j, a)};
    std::array<std::int64_t, 4> change{-sign, -sign, sign, sign};
    std::array<bool, 4> heterozygous{i != a, j != b, i != b, j != a};
    double delta = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      if (change[c] == 0) continue;
      for (std::size_t d = c + 1; d < 4; ++d) {
        if (cells[d] == cells[c]) {
          change[c] += change[d];
          change[d] = 0;
        }
      }
      const std::int64_t before = counts[cells[c]];
      const std::int64_t after = before + change[c];
      if (after < 0) return false;
      delta += logFactorial[static_cast<std::size_t>(before)] -
               logFactorial[static_cast<std::size_t>(after)];
      if (heterozygous[c]) delta += static_cast<double>(change[c]) * std::log(2.0);
    }
    if (delta < 0 && uniform(rng) >= std::exp(delta)) return false;
    for (std::size_t c = 0; c < 4; ++c) counts[cells[c]] += change[c];
    current += delta;
    if (++sinceResync == RESYNC) {
      current = tableLog(counts, k, logFactorial);
      sinceResync = 0;
    }
    return true;
  };

  for (std::int64_t s = 0; s < options.burnIn; ++s) step();
  std::int64_t steps = options.burnIn;
  std::vector<double> shares;
  double sum = 0;
  double squares = 0;
  for (;;) {
    std::int64_t atMost = 0;
    for (std::int64_t s = 0; s < batchSteps; ++s) {
      step();
      atMost += current <= observed + TIE;
    }
    steps += batchSteps;
    const double share = static_cast<double>(atMost) / static_cast<double>(batchSteps);
    shares.push_back(share);
    sum += share;
    squares += share * share;
    const auto b = static_cast<double>(shares.size());
    const double mean = sum / b;
    const double variance = b > 1 ? std::max(0.0, (squares - b * mean * mean) / (b - 1)) : 0;
    result.p = mean;
    result.standardError = std::sqrt(variance / b);
    const bool enough = static_cast<std::int64_t>(shares.size()) >= options.minBatches &&
                        result.standardError < options.targetError;
    if (enough || steps + batchSteps > options.maxSteps) break;
  }
  result.steps = steps;
  return result;
}

double nullFrequency(const LocusGenotypes& locus) {
  const std::size_t k = locus.alleles.size();
  if (k < 2) return 0;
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
  return r < ZERO_NULL ? 0 : r;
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

LocusStats locusStats(const LocusGenotypes& genotypes, const HweOptions& options,
                      std::size_t locus) {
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
  // Each locus its own stream, so that a locus's p-value does not depend on the others.
  s.hwe = hweTest(genotypes, options, options.seed ^ (0x9e3779b97f4a7c15ULL * (locus + 1)));
  s.null = nullFrequency(genotypes);
  s.exclusion = exclusionOf(p);
  return s;
}

std::vector<LocusStats> panelStats(const std::vector<LocusGenotypes>& loci,
                                   const HweOptions& options, unsigned threads) {
  std::vector<LocusStats> stats(loci.size());
  inBlocks(loci.size(), threads,
           [&](std::size_t k, unsigned /*worker*/) { stats[k] = locusStats(loci[k], options, k); });
  return stats;
}
