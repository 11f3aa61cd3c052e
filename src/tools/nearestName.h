#pragma once

#include <string>
#include <string_view>
#include <vector>

// The one of `names` that `word` is a slip of: at most two edits away (a letter added, dropped,
// changed, or two neighbours swapped) and fewer edits than the name has letters, the nearest
// first, then the first listed. Empty when none is.
std::string nearestName(std::string_view word, const std::vector<std::string_view>& names);
