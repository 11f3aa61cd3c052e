#pragma once

// Offspring whose row no confidence level can vouch for, whatever its posterior: one typed at no
// locus (then no parent is named at all), one typed at too few loci to tell its candidates apart,
// and one whose genotype is another row's (stats/sampleIdentity.h). Too few loci: with NE the
// product, over the loci the offspring is typed at, of a locus's non-exclusion 1 - excl1
// (stats/panelStats.h; an unrelated candidate parent passes them with probability NE), the
// candidates of a side cannot be told apart when NE times their number exceeds 1.

#include <cstddef>
#include <string>
#include <vector>

#include "formats/bestTable.h"
#include "stats/sampleIdentity.h"

enum class DoubtKind { untyped, fewLoci, identical };

struct SampleDoubt {
  std::size_t offspring = 0;  // row of sons.PRO, from 0
  DoubtKind kind = DoubtKind::untyped;
  std::string why;  // "typed at 2 of 12 loci: ...", for the run's messages
};

// Rows as read, a parent's identifier after its alleles; `mothers` the first rows of the parents.
// Per offspring at most one doubt, the gravest (untyped, then identical, then few loci), in
// offspring order.
std::vector<SampleDoubt> doubtfulOffspring(const std::vector<std::vector<int>>& parentRows,
                                           const std::vector<std::vector<int>>& sonRows,
                                           std::size_t nLoci, std::size_t mothers,
                                           const std::vector<IdentityPair>& pairs,
                                           unsigned threads);

// Marks the rows of doubtful offspring (BestRow::doubtful); an untyped one's names no parent, with
// posterior and lod 0. Rows are those of any offspring, found by number; doubts of offspring
// without a row are passed over.
void markDoubtful(std::vector<BestRow>& rows, const std::vector<SampleDoubt>& doubts);
