#pragma once

// Individuals and their genotypes from a spreadsheet export: an identifier column, for parents a
// sex column, and the loci, each as two allele columns or as one column holding both alleles
// ("150/154" or "150 154").

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/trio.h"
#include "tools/convert/csv.h"

struct SheetLocus {
  std::string name;       // shared by both files; the offspring's loci are matched by it
  std::size_t first = 0;  // the columns, from 0; equal when one column holds both alleles
  std::size_t second = 0;
};

struct SheetIndividual {
  std::string name;
  std::size_t line = 0;
  std::optional<Sex> sex;    // absent when the sheet has no sex column or leaves it unknown
  std::vector<int> alleles;  // two per locus in the sheet's locus order; missing is -99
};

struct SheetLayout {
  std::string idColumn;   // empty: the first column
  std::string sexColumn;  // matched in any case
  bool sexRequired = false;
  std::vector<std::string> missing;  // codes for a missing allele besides the empty cell
};

struct GenotypeSheet {
  std::string file;
  std::vector<std::string> header;
  std::vector<SheetLocus> loci;
  std::vector<SheetIndividual> individuals;
};

// The missing codes when none are given: NA, ?, 0, -9 and -99.
std::vector<std::string> defaultMissingCodes();

// Reads every individual of `table`. Each fault of a cell goes to `problems` as
// "FILE:LINE:COLUMN: what; what to do" and reading goes on; a fault of the columns themselves
// (no rows, no such id or sex column, an allele column without a partner) throws InputError.
GenotypeSheet readGenotypeSheet(const CsvTable& table, const std::string& file,
                                const SheetLayout& layout, std::vector<std::string>& problems);

// The name of a locus kept in two columns: what their headers share ("L1_1" and "L1_2" give
// "L1"), or the first header when they share too little.
std::string pairedLocusName(const std::string& first, const std::string& second);
