#include "stats/sampleIdentity.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

#include "model/alleles.h"
#include "model/parallel.h"
#include "stats/panelStats.h"

namespace {

struct Genotype {
  int low = 0;
  int high = 0;
  bool typed = false;
};

Genotype genotypeAt(const int* row, std::size_t k) {
  const int a = row[2 * k];
  const int b = row[2 * k + 1];
  if (!isTyped(a) || !isTyped(b)) return {};
  return {std::min(a, b), std::max(a, b), true};
}

std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
  h ^= value + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 31);
}

// The chance that two rows agree at a locus, sum over genotypes of their squared share; 1 where
// nobody is typed, so such a locus weighs nothing.
double agreement(const LocusGenotypes& locus) {
  const std::int64_t typed = locus.typed();
  if (typed == 0) return 1;
  double sum = 0;
  for (const std::int64_t n : locus.counts) {
    const double share = static_cast<double>(n) / static_cast<double>(typed);
    sum += share * share;
  }
  return sum;
}

// Loci dealt to `blocks` blocks so that the rows agreeing by chance at a block are about as rare
// at each: a block of loci where most rows agree would put most rows in one group.
std::vector<std::vector<std::size_t>> dealLoci(const std::vector<LocusGenotypes>& loci,
                                               std::size_t blocks) {
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t k = 0; k < loci.size(); ++k) {
    order.emplace_back(std::log(std::max(agreement(loci[k]), 1e-300)), k);
  }
  std::sort(order.begin(), order.end());
  std::vector<std::vector<std::size_t>> dealt(blocks);
  std::vector<double> weight(blocks, 0);
  // The most telling locus first, each to the block that tells least so far (and has fewest loci).
  for (const auto& [logAgreement, k] : order) {
    std::size_t to = 0;
    for (std::size_t b = 1; b < blocks; ++b) {
      if (dealt[b].size() < dealt[to].size() ||
          (dealt[b].size() == dealt[to].size() && weight[b] > weight[to])) {
        to = b;
      }
    }
    dealt[to].push_back(k);
    weight[to] += logAgreement;
  }
  for (std::vector<std::size_t>& block : dealt) std::sort(block.begin(), block.end());
  return dealt;
}

struct Search {
  std::vector<const int*> rows;  // parents, then offspring
  std::size_t parents = 0;
  std::size_t nLoci = 0;
  int minShared = 0;
  int allowed = 0;
  std::vector<int> blockOf;  // per locus
  std::size_t blockCount = 0;
  std::vector<std::vector<std::size_t>> keys;  // per key, its blocks, in the order searched

  SampleRow sample(std::size_t g) const {
    return g < parents ? SampleRow{true, g} : SampleRow{false, g - parents};
  }

  // The pair when rows a and b are one, and `key` is the first key whose blocks they agree at in
  // full.
  bool compare(std::size_t a, std::size_t b, std::size_t key, IdentityPair& pair) const {
    int compared = 0;
    int mismatches = 0;
    thread_local std::vector<char> clean;
    clean.assign(blockCount, 1);
    for (std::size_t k = 0; k < nLoci; ++k) {
      const Genotype x = genotypeAt(rows[a], k);
      const Genotype y = genotypeAt(rows[b], k);
      const bool same = x.typed && y.typed && x.low == y.low && x.high == y.high;
      if (!same) clean[static_cast<std::size_t>(blockOf[k])] = 0;
      if (!x.typed || !y.typed) continue;
      ++compared;
      if (!same && ++mismatches > allowed) return false;
    }
    if (compared < minShared) return false;
    // Equal keys can come of a hash that collided; a pair agreeing at an earlier key was counted.
    for (std::size_t i = 0; i <= key; ++i) {
      const bool all = std::all_of(keys[i].begin(), keys[i].end(),
                                   [&](std::size_t block) { return clean[block] != 0; });
      if (all) {
        if (i != key) return false;
        pair = {sample(a), sample(b), compared, mismatches};
        return true;
      }
    }
    return false;
  }
};

}  // namespace

std::vector<IdentityPair> identicalGenotypes(const std::vector<std::vector<int>>& parentRows,
                                             const std::vector<std::vector<int>>& sonRows,
                                             std::size_t nLoci, unsigned threads) {
  std::vector<const int*> rows[2];
  for (int t = 0; t < 2; ++t) {
    for (const std::vector<int>& row : t == 0 ? parentRows : sonRows) {
      assert(row.size() >= 2 * nLoci);
      rows[t].push_back(row.data());
    }
  }
  return identicalGenotypes(rows[0], rows[1], nLoci, threads);
}

std::vector<IdentityPair> identicalGenotypes(std::span<const int* const> parentRows,
                                             std::span<const int* const> sonRows, std::size_t nLoci,
                                             unsigned threads) {
  if (nLoci < static_cast<std::size_t>(IDENTITY_MIN_LOCI)) return {};
  Search s;
  s.parents = parentRows.size();
  s.nLoci = nLoci;
  s.rows.reserve(parentRows.size() + sonRows.size());
  s.rows.insert(s.rows.end(), parentRows.begin(), parentRows.end());
  s.rows.insert(s.rows.end(), sonRows.begin(), sonRows.end());
  // ceil(IDENTITY_SHARED L) in whole numbers: (4L + 4) / 5 for 0.8.
  const auto loci = static_cast<int>(nLoci);
  s.minShared = (4 * loci + 4) / 5;
  const int untyped = loci - s.minShared;
  // Two blocks more than can be spoilt leave two clean, and a key of two blocks is far rarer
  // among unrelated rows than one of one; small panels fall back to fewer blocks, then to one.
  int spare = 1;
  for (const auto& [allowed, clean] :
       {std::pair{IDENTITY_MISMATCHES, 2}, std::pair{IDENTITY_MISMATCHES, 1}, std::pair{0, 2}}) {
    s.allowed = allowed;
    spare = clean;
    if (allowed + untyped + clean <= loci) break;
    s.allowed = 0;
    spare = 1;
  }
  const int blocks = s.allowed + untyped + spare;
  s.blockCount = static_cast<std::size_t>(blocks);
  const std::vector<std::vector<std::size_t>> dealt =
      dealLoci(panelGenotypes(s.rows, nLoci, threads), s.blockCount);
  s.blockOf.assign(nLoci, 0);
  for (std::size_t b = 0; b < dealt.size(); ++b) {
    for (const std::size_t k : dealt[b]) s.blockOf[k] = static_cast<int>(b);
  }
  for (std::size_t i = 0; i < s.blockCount; ++i) {
    if (spare == 1) {
      s.keys.push_back({i});
      continue;
    }
    for (std::size_t j = i + 1; j < s.blockCount; ++j) s.keys.push_back({i, j});
  }

  std::vector<std::size_t> eligible;
  for (std::size_t g = 0; g < s.rows.size(); ++g) {
    int typed = 0;
    for (std::size_t k = 0; k < nLoci; ++k) typed += genotypeAt(s.rows[g], k).typed;
    if (typed >= s.minShared) eligible.push_back(g);
  }

  // The keys are independent: each is hashed, sorted and compared on a thread of its own, with
  // a buffer per thread, and the pairs are joined in key order. A key's million-row sort, done
  // serially per key, held the other threads idle for most of check's run.
  const BlockSplit split(s.keys.size(), threads, s.keys.size());
  std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> keyedOf(split.threads);
  std::vector<std::vector<IdentityPair>> found(s.keys.size());
  inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned worker) {
    std::vector<std::pair<std::uint64_t, std::size_t>>& keyed = keyedOf[worker];
    for (std::size_t key = split.first(block); key < split.first(block + 1); ++key) {
      std::vector<std::size_t> keyLoci;
      for (const std::size_t b : s.keys[key]) {
        for (const std::size_t k : dealt[b]) keyLoci.push_back(k);
      }
      keyed.clear();
      for (const std::size_t g : eligible) {
        std::uint64_t hash = 0;
        bool typed = true;
        for (const std::size_t k : keyLoci) {
          const Genotype x = genotypeAt(s.rows[g], k);
          if (!x.typed) {
            typed = false;
            break;
          }
          hash =
              mix(mix(hash, static_cast<std::uint32_t>(x.low)), static_cast<std::uint32_t>(x.high));
        }
        if (typed) keyed.emplace_back(hash, g);
      }
      std::sort(keyed.begin(), keyed.end());
      for (std::size_t begin = 0; begin < keyed.size();) {
        std::size_t end = begin + 1;
        while (end < keyed.size() && keyed[end].first == keyed[begin].first) ++end;
        for (std::size_t i = begin; i < end; ++i) {
          for (std::size_t j = i + 1; j < end; ++j) {
            IdentityPair pair;
            if (s.compare(keyed[i].second, keyed[j].second, key, pair)) found[key].push_back(pair);
          }
        }
        begin = end;
      }
    }
  });
  keyedOf.clear();
  std::vector<IdentityPair> pairs;
  for (std::vector<IdentityPair>& part : found) pairs.insert(pairs.end(), part.begin(), part.end());
  const auto order = [&](const SampleRow& r) { return r.parent ? r.row : s.parents + r.row; };
  std::sort(pairs.begin(), pairs.end(), [&](const IdentityPair& x, const IdentityPair& y) {
    return std::pair(order(x.first), order(x.second)) < std::pair(order(y.first), order(y.second));
  });
  return pairs;
}
