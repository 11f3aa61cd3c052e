#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/genotype.h"

// What every individual has. `sphere.center` is the genotype, `sphere.radius` its tolerance
// (non-zero only for offspring).
struct Individuo {
  bool hasMissing = false;
  Sphere sphere;
  // Sum over loci of |first - second| as stored, missing and invalid codes included.
  // 64-bit: extreme allele values would overflow int.
  std::int64_t spread = 0;

  Individuo() = default;
  explicit Individuo(Punto genotype);

  const Punto& genotype() const { return sphere.center; }
  const Par& radius() const { return sphere.radius; }
};

std::int64_t spreadOf(const Punto& genotype);

struct Progenitor : Individuo {
  int id = 0;
  bool included = false;
  bool semiIncluded = false;
  bool reservedFlag = false;
  bool assigned = false;
  bool totalMatch = false;
  int reservedValue = 0;

  Progenitor() = default;
  Progenitor(Punto genotype, int identifier) : Individuo(std::move(genotype)), id(identifier) {}
};

struct Son : Individuo {
  int id = 0;
  std::vector<Progenitor> mIncluded;
  std::vector<Progenitor> mSemiIncluded;
  std::vector<Progenitor> pIncluded;
  std::vector<Progenitor> pSemiIncluded;

  Son() = default;
  explicit Son(Punto genotype) : Individuo(std::move(genotype)) {}

  bool isEmpty() const;
  // Record path, the tests' and the bench's reference form (parentage ranks in findTrios):
  // A copy of the list named by the label's first two characters ("MI", "MS", "PI", "PS");
  // empty for any other prefix.
  std::vector<Progenitor> getVector(std::string_view label) const;
  // The candidates of one sex, role exactly "M" or "P", by ascending spread; equal spreads keep
  // inside-sphere before half-inside, each in list order. Empty for any other role.
  std::vector<Progenitor> selectBestD3(std::string_view role) const;
  // The same ranking as selectBestD3, as pointers into this son's lists, for callers that only
  // read the candidates. Valid while the lists are unchanged.
  std::vector<const Progenitor*> rankedCandidates(std::string_view role) const;
};
