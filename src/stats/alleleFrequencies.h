#pragma once

#include <cstddef>
#include <vector>

// What the likelihood knows of one locus: its typed alleles with their frequencies, and the size
// step of its ladder.
struct LocusAlleles {
  std::vector<int> alleles;       // distinct, ascending
  std::vector<double> frequency;  // of alleles[i]; they sum to 1
  double unseen = 0;              // the weight of one pseudo-count alone
  int step = 1;

  // The frequency of `allele`; one never seen gets `unseen`.
  double frequencyOf(int allele) const;
};

// Frequencies from every typed allele in the first 2 * nLoci columns of both tables (a parent
// row's identifier is not read), each distinct allele counted once more, so that no allele seen
// is ever taken for impossible. The step of each locus is ladderStep of its alleles. Counted on
// up to `threads` threads, with the same result on any.
std::vector<LocusAlleles> locusAlleles(const std::vector<std::vector<int>>& parentRows,
                                       const std::vector<std::vector<int>>& sonRows,
                                       std::size_t nLoci, unsigned threads = 1);
