#pragma once

// Alleles far outside the sizes the rest of their locus has: most often a missing code the
// --missing list lacks (999), sometimes a slip of the sizer. Such an allele is written as it is,
// with a warning; it still is a size the tables can hold.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/convert/alleleCell.h"

class AlleleRanges {
 public:
  explicit AlleleRanges(std::size_t loci) : perLocus(loci) {}

  // An allele of locus `locus`, read at FILE:LINE:COLUMN (column from 0); `file` must outlive this.
  void add(std::size_t locus, int value, const std::string& file, std::size_t line,
           std::size_t column);

  // One warning per locus and far value, "FILE:LINE:COLUMN: warning: ..." at its first place.
  // `codes` is the --missing list, named in the advice.
  std::vector<std::string> warnings(const std::vector<std::string>& locusNames,
                                    const std::vector<std::string>& codes) const;

 private:
  struct Seen {
    int value = 0;
    std::size_t count = 0;
    const std::string* file = nullptr;
    std::size_t line = 0;
    std::size_t column = 0;
  };
  // A few dozen sizes per locus: a short list beats a hash map.
  std::vector<std::vector<Seen>> perLocus;
};
