#include "stats/alleleFrequencies.h"

#include <algorithm>
#include <map>

#include "model/alleles.h"

double LocusAlleles::frequencyOf(int allele) const {
  const auto at = std::lower_bound(alleles.begin(), alleles.end(), allele);
  if (at == alleles.end() || *at != allele) return unseen;
  return frequency[static_cast<std::size_t>(at - alleles.begin())];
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
