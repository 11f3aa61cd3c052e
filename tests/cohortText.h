#pragma once

// Random tables with real trios in them, as text for the table reader: offspring drawn from a
// mother and a father of the parents table, an allele sometimes moved a rung or lost, some
// parents unrelated to anyone, so that every radius finds a mix of inside, half-inside and
// incompatible candidates.

#include <random>
#include <string>
#include <vector>

namespace support {

struct CohortText {
  std::string parents;
  std::string sons;
};

inline CohortText cohortText(unsigned seed, int mothers, int fathers, int offspring, int loci) {
  std::mt19937 random(seed);
  const auto pick = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const auto allele = [&pick] { return 100 + 2 * pick(0, 12); };
  std::vector<std::vector<int>> parents(static_cast<std::size_t>(mothers + fathers));
  CohortText text;
  for (std::size_t j = 0; j < parents.size(); ++j) {
    for (int k = 0; k < 2 * loci; ++k) parents[j].push_back(pick(0, 60) == 0 ? -99 : allele());
    for (int a : parents[j]) text.parents += std::to_string(a) + " ";
    const int id = static_cast<int>(j) < mothers ? static_cast<int>(j) + 1
                                                 : 2000 + static_cast<int>(j) - mothers;
    text.parents += std::to_string(id) + "\n";
  }
  for (int i = 0; i < offspring; ++i) {
    const std::vector<int>& mother = parents[static_cast<std::size_t>(pick(0, mothers - 1))];
    const std::vector<int>& father =
        parents[static_cast<std::size_t>(mothers + pick(0, fathers - 1))];
    for (int k = 0; k < loci; ++k) {
      int a = mother[static_cast<std::size_t>(2 * k + pick(0, 1))];
      int b = father[static_cast<std::size_t>(2 * k + pick(0, 1))];
      if (pick(0, 9) == 0) a += 2 * pick(-2, 2);
      if (pick(0, 40) == 0) b = -99;
      if (a == -99 && pick(0, 1) == 0) a = allele();
      if (pick(0, 1) == 0) std::swap(a, b);
      text.sons += std::to_string(a) + " " + std::to_string(b) + " ";
    }
    text.sons += "\n";
  }
  return text;
}

}  // namespace support
