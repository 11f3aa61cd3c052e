#pragma once

// Genotypes that are one individual's twice: a sample typed twice, a parent typed again among the
// offspring, a mix-up. Two rows, of either table, are a pair when they are typed both at
// IDENTITY_SHARED of the panel's loci or more and differ at most at IDENTITY_MISMATCHES of those
// (a genotype differs when its two alleles, in either order, are not the other's).
//
// Found without comparing every pair. The L loci are dealt into B = IDENTITY_MISMATCHES + M + 2
// blocks, M = L - ceil(IDENTITY_SHARED L) the loci a pair may leave untyped in either row; each
// such locus and each mismatch spoils at most one block, so a pair agrees in full at two blocks
// both rows are typed at throughout. Rows are sorted by their genotypes at each two blocks (a key),
// and only rows equal at a key are compared at every locus; a pair is counted at the first key
// where it agrees, so once. A panel of fewer than B loci uses B - 1 blocks, one to a key; one of
// fewer still allows no mismatch. Panels of fewer than IDENTITY_MIN_LOCI are not searched at all:
// unrelated rows, and a parent and its offspring, agree at a handful of loci too often by chance.

#include <cstddef>
#include <span>
#include <vector>

inline constexpr double IDENTITY_SHARED = 0.8;
inline constexpr int IDENTITY_MISMATCHES = 1;
inline constexpr int IDENTITY_MIN_LOCI = 5;

// A row of parents.PAR (parent) or sons.PRO, by its index in its table.
struct SampleRow {
  bool parent = false;
  std::size_t row = 0;

  friend bool operator==(const SampleRow&, const SampleRow&) = default;
};

struct IdentityPair {
  SampleRow first;  // parents before offspring, then by row
  SampleRow second;
  int compared = 0;  // loci typed in both
  int mismatches = 0;
};

// Rows as read: two alleles per locus first, a parent's identifier after them. Pairs in order of
// `first`, then `second`; the same on any number of threads.
std::vector<IdentityPair> identicalGenotypes(const std::vector<std::vector<int>>& parentRows,
                                             const std::vector<std::vector<int>>& sonRows,
                                             std::size_t nLoci, unsigned threads);
// The same for rows given by where their alleles start, each holding 2 nLoci of them: check's
// scanned rows, which need no copy.
std::vector<IdentityPair> identicalGenotypes(std::span<const int* const> parentRows,
                                             std::span<const int* const> sonRows, std::size_t nLoci,
                                             unsigned threads);
