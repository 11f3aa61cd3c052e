#pragma once

#include <cstddef>
#include <iosfwd>
#include <vector>

#include "model/trios.h"

struct Family;

// One member of a trio as the family reports show it.
struct ReportMember {
  int id = 0;
  bool hasMissing = false;
  const int* alleles = nullptr;  // per locus its first and second allele, as stored
  std::size_t loci = 0;
};

// What the family reports show: the trios of every offspring slot, each trio a pair of parent
// indices. A trio starts a new offspring in the reports when its offspring's id differs from the
// previous trio's.
struct FamilyReportInput {
  std::size_t sonsWithFamily = 0;  // the header's count
  int radius = 0;                  // the header's radius
  std::size_t nLoci = 0;           // of the first trio's offspring: sets the separator's length
  std::vector<ReportMember> sons;  // per offspring slot of `trios`
  std::vector<ReportMember> parents;
  const Trios* trios = nullptr;
};

// Writes "Fam.out" on `out`, which the caller opened and closes, and "Famgenotypes.out" on a stream
// of its own. A report that cannot be written stops the run, "Fam.out" checked first. The trios
// are formatted on up to `threads` threads, the text the same for every count.
void writeFamilieswithGenotypes(std::ostream& out, const FamilyReportInput& input,
                                unsigned threads);

// Record path: the tests' and the fuzzers' reference forms, not the program's, which writes from a
// FamilyReportInput: the same reports from the design's Family records.
void writeFamilieswithGenotypes(std::ostream& out, const std::vector<Family>& families);

// The text of "Fam.out" and of "Famgenotypes.out" on open streams; neither is checked.
void writeFamilyTable(std::ostream& out, const FamilyReportInput& input, unsigned threads);
void writeGenotypeTable(std::ostream& out, const FamilyReportInput& input, unsigned threads);
// Record path, as above: the same texts from Family records.
void writeFamilyTable(std::ostream& out, const std::vector<Family>& families);
void writeFamilies(std::ostream& fam, std::ostream& genotypes, const std::vector<Family>& families);
