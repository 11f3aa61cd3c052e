#pragma once

// Which two columns of a sheet hold the two alleles of one locus, told by their headers alone:
// never by position, so that an extra column cannot shift every locus after it.
//
// In order, each rule pairing only columns the ones before left alone:
//  1. a column without a header belongs to the named column before it (GenAlEx writes a locus
//     so), unless it is empty in every row and that column is not: then it is a spacer;
//  2. a bare base and the base with the second mark, or with ".1" as pandas names a repeated
//     column (L1 and L1b, L1 and L1_2, L1 and L1.1);
//  3. headers that share a base and end in the first and second allele mark: 1/2, a/b or A/B,
//     perhaps after '_', '.', '-' or a blank (L1_1/L1_2, L1.a/L1.b, "L1 A"/"L1 B", L11/L12);
//  4. two columns of the very same header (L1 and L1).
// The locus is named by the base without its mark. A rule that finds more than two columns for
// one base pairs none of them.

#include <cstddef>
#include <string>
#include <vector>

struct AlleleColumn {
  std::size_t index = 0;  // in the header, from 0
  std::string header;     // trimmed
  bool empty = false;     // missing in every row
};

struct ColumnPair {
  std::string name;
  std::size_t first = 0;  // the first allele's column
  std::size_t second = 0;
};

// Pairs among `columns` (in sheet order); those left unpaired go to `unpaired`, except a column
// without a header that is empty in every row, which is dropped.
std::vector<ColumnPair> pairAlleleColumns(const std::vector<AlleleColumn>& columns,
                                          std::vector<AlleleColumn>& unpaired);
