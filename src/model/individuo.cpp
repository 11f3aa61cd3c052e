/*
 * Builds individuals with their spread and looks up an offspring's candidate lists by label.
 */
#include "model/individuo.h"

#include <cstdlib>

std::int64_t spreadOf(const Punto& genotype) {
  std::int64_t total = 0;
  for (const Par& locus : genotype) {
    // Widening one operand makes the subtraction itself 64-bit.
    total += std::llabs(static_cast<std::int64_t>(locus.first) - locus.second);
  }
  return total;
}

Individuo::Individuo(Punto genotype) : sphere(std::move(genotype)) {
  // `genotype` has been moved from by now, so the spread is taken from the centre.
  spread = spreadOf(sphere.center);
}

bool Son::isEmpty() const {
  return mIncluded.empty() && mSemiIncluded.empty() && pIncluded.empty() && pSemiIncluded.empty();
}

std::vector<Progenitor> Son::getVector(std::string_view label) const {
  const std::string_view prefix = label.substr(0, 2);
  if (prefix == "MI") return mIncluded;
  if (prefix == "MS") return mSemiIncluded;
  if (prefix == "PI") return pIncluded;
  if (prefix == "PS") return pSemiIncluded;
  return {};
}
