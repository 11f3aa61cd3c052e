/*
 * Finds the listed name that a mistyped word most likely meant: nearestName fills an edit table
 * for each name in turn and keeps the closest one within two edits.
 */
#include "tools/nearestName.h"

#include <algorithm>
#include <cstddef>

namespace {

// Edits from a to b, a swap of neighbours counting one (optimal string alignment).
std::size_t editsBetween(std::string_view a, std::string_view b) {
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * columns, 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        // For ab against ba the step above gives cell (2, 2) two changes, 2; the swap takes cell
        // (0, 0) plus one and lowers it to 1.
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::string nearestName(std::string_view word, const std::vector<std::string_view>& names) {
  constexpr std::size_t MOST_EDITS = 2;
  std::string nearest;
  std::size_t fewest = MOST_EDITS + 1;
  for (const std::string_view name : names) {
    const std::size_t edits = editsBetween(word, name);
    // The strict < leaves a tie with the name listed first. The second test keeps y from passing
    // as a slip of x, one edit for one letter.
    if (edits < fewest && edits < name.size()) {
      fewest = edits;
      nearest = name;
    }
  }
  return nearest;
}
