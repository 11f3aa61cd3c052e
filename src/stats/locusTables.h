#pragma once

// What the search for every offspring's explanation reuses: the parents as allele indices and,
// per locus, the terms of every offspring genotype with every parent genotype seen there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "stats/parentageModel.h"

struct Cohort;

// For one offspring genotype and one parent genotype at a locus: the single-parent term
// ln[L_k(P, 0) / L_k(0, 0)] and the bound's term ln max(x_1, x_2), x_j = e_P(o_j) / u(o_j)
// (at a null locus, for a homozygous offspring, ln max(x, c); parentageModel.h).
// The same two for an unsampled relative of the parent, whose ratios are (1 + x) / 2.
struct LocusCell {
  double single = 0;
  double beta = 0;
  double relativeSingle = 0;
  double relativeBeta = 0;
};
// The parent's x_1, x_2 and, with a null allele, c = z / v; 1 for an untyped parent. `side`,
// for a heterozygous offspring, how one-sided the parent is (stats/pairBound.h): L > 0 where
// x_2 <= 10^-L x_1, -L where x_1 <= 10^-L x_2, L at most SIDE_LEVELS; else 0.
struct LocusShares {
  double x1 = 1;
  double x2 = 1;
  double c = 1;
  int side = 0;
};

class LocusTables {
 public:
  LocusTables(const Cohort& cohortOf, const ParentageModel& modelOf);

  std::size_t parents() const { return parentCount; }
  const IndexedGenotype& genotype(std::size_t p) const { return genotypes[p]; }
  // Parent p's kind at every locus, in locus order; kind 0 is an untyped parent locus.
  const std::uint32_t* kindsOf(std::size_t p) const {
    return parentKinds.data() + p * lociTables.size();
  }
  std::uint32_t kind(std::size_t p, std::size_t k) const {
    return parentKinds[p * lociTables.size() + k];
  }
  std::size_t kinds(std::size_t k) const { return lociTables[k].kinds.size(); }

  // The row, by kind, of offspring genotype (o1, o2) at locus k: from the table, or made into
  // `cells` and `shares` where the table would be too large to keep.
  std::pair<const LocusCell*, const LocusShares*> row(std::size_t k, int o1, int o2,
                                                      std::vector<LocusCell>& cells,
                                                      std::vector<LocusShares>& shares) const;

 private:
  struct Locus {
    std::vector<std::array<std::int16_t, 2>> kinds;  // parent genotypes seen, kind 0 untyped
    bool cached = false;
    std::vector<LocusCell> cells;  // [son genotype key * kinds + kind]
    std::vector<LocusShares> shares;
  };

  void fill(std::size_t k, int o1, int o2, LocusCell* cells, LocusShares* shares) const;

  const ParentageModel& model;
  std::size_t parentCount = 0;
  std::vector<IndexedGenotype> genotypes;
  std::vector<std::uint32_t> parentKinds;  // [parent * loci + locus]
  std::vector<Locus> lociTables;
};
