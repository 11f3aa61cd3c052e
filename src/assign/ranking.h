#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Orders candidates by ascending spread, keeping the given order among equal spreads; the caller
// lists inside-sphere candidates before half-inside ones. `spread(entry)` gives an entry's spread.
template <typename Entry, typename Spread>
void rankBySpread(std::vector<Entry>& ranked, Spread spread) {
  const auto bySpread = [&spread](const Entry& a, const Entry& b) { return spread(a) < spread(b); };
  // Most lists are short, and std::stable_sort allocates a buffer on every call.
  constexpr std::size_t SHORT_LIST = 32;
  if (ranked.size() > SHORT_LIST) {
    std::stable_sort(ranked.begin(), ranked.end(), bySpread);
    return;
  }
  for (std::size_t i = 1; i < ranked.size(); ++i) {
    const Entry entry = ranked[i];
    std::size_t j = i;
    for (; j > 0 && bySpread(entry, ranked[j - 1]); --j) ranked[j] = ranked[j - 1];
    ranked[j] = entry;
  }
}
