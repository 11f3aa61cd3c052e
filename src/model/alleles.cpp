#include "model/alleles.h"

#include <cstddef>
#include <map>

#include "model/genotype.h"
#include "model/tables.h"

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
