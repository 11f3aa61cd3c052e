#pragma once

// Alleles far outside the sizes the rest of their locus has: most often a missing code the
// --missing list lacks (999), sometimes a slip of the sizer. Such an allele is written as it is,
// with a warning; it still is a size the tables can hold.

#include <cstddef>
#include <cstdint>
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
  struct Locus {
    std::vector<Seen> seen;    // a few dozen sizes: a short list
    std::size_t searched = 0;  // alleles looked up in `seen`, before `direct` is made
    long base = 0;
    std::vector<std::uint32_t> direct;  // index into `seen` + 1 of the sizes base, base + 1, ...
  };
  // A locus gets its direct table after this many alleles, so that a sheet of many loci and few
  // rows costs no table per locus.
  static constexpr std::size_t DIRECT_AFTER = 4096;
  static constexpr std::size_t DIRECT = 1024;
  static void makeDirect(Locus& l, int centre);
  std::vector<Locus> perLocus;
};
