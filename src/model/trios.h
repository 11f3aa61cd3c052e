#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A compatible trio's parents, as row indices in the parents table. Apart from RankPair, which
// holds positions in one offspring's ranked lists: a rank is not a row, and the two types keep one
// from being passed for the other.
struct ParentPair {
  std::uint32_t mother = 0;
  std::uint32_t father = 0;
};

// The compatible trios of every offspring of a run, in the order the family reports list them:
// offspring by offspring, within one by the mother's rank first and the father's rank second.
struct Trios {
  std::vector<std::size_t> start;  // offspring i's trios: pairs[start[i], start[i + 1])
  std::vector<ParentPair> pairs;

  std::size_t sons() const { return start.empty() ? 0 : start.size() - 1; }
  std::size_t sonsWithTrios() const {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < start.size(); ++i) count += start[i + 1] > start[i];
    return count;
  }
};
