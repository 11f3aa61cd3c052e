#include "stats/alleleFrequencies.h"

#include <algorithm>
#include <map>

#include "input/data.h"
#include "model/genotype.h"

double LocusAlleles::frequencyOf(int allele) const {
  const auto at = std::lower_bound(alleles.begin(), alleles.end(), allele);
  if (at == alleles.end() || *at != allele) return unseen;
  return frequency[static_cast<std::size_t>(at - alleles.begin())];
}

bool isTyped(int allele) { return allele != MISSING_VALUE && allele != INVALID_ALLELE; }

int ladderStep(const std::vector<int>& alleles) {
  std::map<long long, int> differences;
  for (std::size_t i = 1; i < alleles.size(); ++i) {
    ++differences[static_cast<long long>(alleles[i]) - alleles[i - 1]];
  }
  long long step = 1;
  int seen = 0;
  // Ascending keys: only a strictly more common difference replaces a smaller one.
  for (const auto& [difference, count] : differences) {
    if (count > seen) {
      step = difference;
      seen = count;
    }
  }
  // Steps wider than an int never occur on a real ladder; such a locus keeps step 1.
  return step > 0 && step <= 1 << 30 ? static_cast<int>(step) : 1;
}

std::vector<LocusAlleles> locusAlleles(const std::vector<std::vector<int>>& parentRows,
                                       const std::vector<std::vector<int>>& sonRows,
                                       std::size_t nLoci) {
  std::vector<std::map<int, long long>> counts(nLoci);
  for (const auto* rows : {&parentRows, &sonRows}) {
    for (const std::vector<int>& row : *rows) {
      const std::size_t columns = std::min(row.size(), 2 * nLoci);
      for (std::size_t c = 0; c < columns; ++c) {
        if (isTyped(row[c])) ++counts[c / 2][row[c]];
      }
    }
  }
  std::vector<LocusAlleles> loci(nLoci);
  for (std::size_t k = 0; k < nLoci; ++k) {
    LocusAlleles& locus = loci[k];
    long long total = 0;
    for (const auto& [allele, count] : counts[k]) {
      locus.alleles.push_back(allele);
      total += count + 1;
    }
    for (const auto& entry : counts[k]) {
      locus.frequency.push_back(static_cast<double>(entry.second + 1) / static_cast<double>(total));
    }
    locus.unseen = 1.0 / static_cast<double>(std::max(total, 1LL));
    locus.step = ladderStep(locus.alleles);
  }
  return loci;
}
