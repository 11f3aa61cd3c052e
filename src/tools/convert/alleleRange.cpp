/*
 * Tallies the distinct allele sizes of each locus while cells come in, then words a warning for
 * those far from the middle of their locus. add() keeps one entry per size, with its count and
 * first place, so memory grows with the sizes and not with the cells. A locus starts with a linear
 * search of its entries and later gets a lookup table for a window of sizes; both ways feed the
 * same entries.
 */
#include "tools/convert/alleleRange.h"

#include <algorithm>
#include <utility>

namespace {

// Far is beyond the middle half of the locus's alleles by this many times its width, taken as
// at least MIN_WIDTH: a locus of sizes 150 to 160 makes 999 far and 200 not.
constexpr int FAR_FACTOR = 4;
constexpr int MIN_WIDTH = 20;

}  // namespace

void AlleleRanges::add(std::size_t locus, int value, const std::string& file, std::size_t line,
                       std::size_t column) {
  Locus& l = perLocus[locus];
  // Sizes near the locus's first one are looked up directly once the locus is large.
  const long offset = static_cast<long>(value) - l.base;
  if (!l.direct.empty() && offset >= 0 && offset < static_cast<long>(DIRECT)) {
    std::uint32_t& slot = l.direct[static_cast<std::size_t>(offset)];
    // A slot holds the entry's position plus one, so 0 can mean a size not met yet. The new entry
    // starts at count 0 because the line after the branch raises it.
    if (slot == 0) {
      l.seen.push_back({value, 0, &file, line, column});
      slot = static_cast<std::uint32_t>(l.seen.size());
    }
    ++l.seen[slot - 1].count;
    return;
  }
  // Counts linear searches alone, and passes DIRECT_AFTER once, so the table is built once. Sizes
  // outside its window go on being searched here.
  ++l.searched;
  for (Seen& s : l.seen) {
    if (s.value == value) {
      ++s.count;
      if (l.searched == DIRECT_AFTER) makeDirect(l, value);
      return;
    }
  }
  l.seen.push_back({value, 1, &file, line, column});
  // Has to follow the push, so that the new entry gets its slot; otherwise the next such size
  // would be entered a second time.
  if (l.searched == DIRECT_AFTER) makeDirect(l, value);
}

void AlleleRanges::makeDirect(Locus& l, int centre) {
  // Centred on the size at hand: 200 gives base -312, and the table covers -312 to 711.
  l.base = static_cast<long>(centre) - static_cast<long>(DIRECT / 2);
  l.direct.assign(DIRECT, 0);
  for (std::size_t k = 0; k < l.seen.size(); ++k) {
    const long at = static_cast<long>(l.seen[k].value) - l.base;
    if (at >= 0 && at < static_cast<long>(DIRECT)) {
      l.direct[static_cast<std::size_t>(at)] = static_cast<std::uint32_t>(k + 1);
    }
  }
}

std::vector<std::string> AlleleRanges::warnings(const std::vector<std::string>& locusNames,
                                                const std::vector<std::string>& codes) const {
  std::vector<std::string> out;
  for (std::size_t locus = 0; locus < perLocus.size(); ++locus) {
    // A copy is sorted, because the table's slots point at positions in the original list.
    std::vector<Seen> seen = perLocus[locus].seen;
    std::sort(seen.begin(), seen.end(),
              [](const Seen& a, const Seen& b) { return a.value < b.value; });
    std::size_t total = 0;
    for (const Seen& s : seen) total += s.count;
    if (total == 0) continue;
    // The alleles at ranks `rank` (from 0) in size order.
    const auto quantile = [&](std::size_t rank) {
      std::size_t passed = 0;
      for (const Seen& s : seen) {
        passed += s.count;
        // With 150 seen three times and 152 once, rank 2 gives 150 and rank 3 gives 152.
        if (passed > rank) return s.value;
      }
      return seen.back().value;
    };
    const long low = quantile(total / 4);
    const long high = quantile(3 * total / 4);
    // For quartiles 150 and 160 the width 10 is raised to 20, and the accepted range becomes 70 to
    // 240.
    const long width = std::max<long>(high - low, MIN_WIDTH);
    const long from = low - FAR_FACTOR * width;
    const long to = high + FAR_FACTOR * width;
    int lowest = 0;
    int highest = 0;
    bool any = false;
    for (const Seen& s : seen) {
      // The quartile `low` is itself a seen size inside the range, so lowest and highest are
      // always set.
      if (s.value < from || s.value > to) continue;
      if (!any) lowest = s.value;
      highest = s.value;
      any = true;
    }
    std::string list;
    // Every code brings its own comma, so the far value can be appended directly: codes 0 and -9
    // with 999 give "0,-9,999".
    for (const std::string& code : codes) list += code + ",";
    for (const Seen& s : seen) {
      if (s.value >= from && s.value <= to) continue;
      const std::string value = std::to_string(s.value);
      std::string text = *s.file;
      text += ':' + std::to_string(s.line) + ':' + std::to_string(s.column + 1);
      text += ": warning: allele " + value + " of locus " + locusNames[locus];
      text += " (" + std::to_string(s.count) + (s.count == 1 ? " cell" : " cells");
      text += ") is far from its other alleles (" + std::to_string(lowest) + " to " +
              std::to_string(highest);
      text += "), and is written as it is; if it stands for a missing allele, give --missing ";
      text += list;
      text += value;
      out.push_back(std::move(text));
    }
  }
  return out;
}
