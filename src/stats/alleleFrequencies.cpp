#include "stats/alleleFrequencies.h"

#include <algorithm>
#include <map>

#include "model/alleles.h"
#include "model/parallel.h"

double LocusAlleles::frequencyOf(int allele) const {
  const auto at = std::lower_bound(alleles.begin(), alleles.end(), allele);
  if (at == alleles.end() || *at != allele) return unseen;
  return frequency[static_cast<std::size_t>(at - alleles.begin())];
}

namespace {

// Blocks of rows per thread when counting: a thread slowed by the machine's load holds up little.
constexpr std::size_t ROW_BLOCKS_PER_THREAD = 4;

// One locus's allele counts: in a flat array over the values seen while they span at most
// DENSE_SPAN (allele sizes do), else in a map; by value, ascending, either way.
class AlleleCounts {
 public:
  void add(int allele, long long count) {
    if (count == 0) return;
    add(allele);
    const auto at = static_cast<std::size_t>(static_cast<long long>(allele) - low);
    if (at < dense.size()) {
      dense[at] += count - 1;
    } else {
      sparse[allele] += count - 1;
    }
  }

  void add(int allele) {
    // Below `low` wraps past the array's size: one test for either side.
    const auto at = static_cast<std::size_t>(static_cast<long long>(allele) - low);
    if (at < dense.size()) {
      ++dense[at];
    } else if (!sparse.empty() || !fitDense(allele)) {
      ++sparse[allele];
    } else {
      ++dense[static_cast<std::size_t>(static_cast<long long>(allele) - low)];
    }
  }

  template <typename Each>
  void forEach(const Each& each) const {
    for (std::size_t i = 0; i < dense.size(); ++i) {
      if (dense[i] > 0) each(static_cast<int>(low + static_cast<long long>(i)), dense[i]);
    }
    for (const auto& [allele, count] : sparse) each(allele, count);
  }

 private:
  static constexpr long long DENSE_SPAN = 1 << 20;

  // Widens the array to hold `allele`; false, with every count moved to the map, past the span.
  bool fitDense(int allele) {
    const long long value = allele;
    if (dense.empty()) {
      low = value;
      dense.assign(1, 0);
      return true;
    }
    const long long high = low + static_cast<long long>(dense.size()) - 1;
    if (value >= low && value <= high) return true;
    const long long from = std::min(low, value);
    const long long to = std::max(high, value);
    if (to - from >= DENSE_SPAN) {
      forEach([&](int a, long long count) { sparse[a] = count; });
      dense.clear();
      return false;
    }
    if (value < low) dense.insert(dense.begin(), static_cast<std::size_t>(low - value), 0);
    low = from;
    dense.resize(static_cast<std::size_t>(to - from + 1), 0);
    return true;
  }

  long long low = 0;
  std::vector<long long> dense;
  std::map<int, long long> sparse;
};

}  // namespace

std::vector<LocusAlleles> locusAlleles(const std::vector<std::vector<int>>& parentRows,
                                       const std::vector<std::vector<int>>& sonRows,
                                       std::size_t nLoci, unsigned threads) {
  // Rows of both tables as one list, counted in blocks, the blocks' counts then summed.
  const BlockSplit split(parentRows.size() + sonRows.size(), threads, ROW_BLOCKS_PER_THREAD);
  std::vector<std::vector<AlleleCounts>> blocks(split.blocks);
  inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned /*worker*/) {
    std::vector<AlleleCounts>& counted = blocks[block];
    counted.assign(nLoci, AlleleCounts());
    for (std::size_t r = split.first(block); r < split.first(block + 1); ++r) {
      const std::vector<int>& row =
          r < parentRows.size() ? parentRows[r] : sonRows[r - parentRows.size()];
      const std::size_t columns = std::min(row.size(), 2 * nLoci);
      for (std::size_t c = 0; c < columns; ++c) {
        if (isTyped(row[c])) counted[c / 2].add(row[c]);
      }
    }
  });
  std::vector<AlleleCounts> counts(nLoci);
  for (const std::vector<AlleleCounts>& counted : blocks) {
    for (std::size_t k = 0; k < counted.size(); ++k) {
      counted[k].forEach([&](int allele, long long count) { counts[k].add(allele, count); });
    }
  }
  std::vector<LocusAlleles> loci(nLoci);
  for (std::size_t k = 0; k < nLoci; ++k) {
    LocusAlleles& locus = loci[k];
    long long total = 0;
    std::vector<long long> seen;
    counts[k].forEach([&](int allele, long long count) {
      locus.alleles.push_back(allele);
      seen.push_back(count);
      total += count + 1;
    });
    for (const long long count : seen) {
      locus.frequency.push_back(static_cast<double>(count + 1) / static_cast<double>(total));
    }
    locus.unseen = 1.0 / static_cast<double>(std::max(total, 1LL));
    locus.step = ladderStep(locus.alleles);
  }
  return loci;
}
