#pragma once

// pedigree.csv, which `tidy --pedigree` writes for pedigree packages, animal models and breeding
// databases: the header id,mother,father, then every candidate as a founder (both parents
// unknown; mothers, then fathers, in parents.PAR order), then every offspring in sons.PRO order,
// so that each parent comes before its offspring. A parent is written where best.tsv's row has a
// confidence level (strict or relaxed); a side not named, or a row of no level, is empty. Ids are
// the ids.tsv names, else mother_N, father_N and offspring_N; a field that holds a comma, a quote
// or a line end is quoted as RFC 4180 says.

#include <string>
#include <vector>

#include "formats/bestTable.h"

class IdNames;

inline constexpr std::string_view PEDIGREE_FILE = "pedigree.csv";

struct PedigreeCandidates {
  std::vector<int> mothers;  // numbers, in parents.PAR order
  std::vector<int> fathers;
};

// Throws InputError naming `bestFile` for a row whose parent is not a candidate, and `idsFile`
// for a number without a name or a name that two individuals share (a pedigree's ids are one
// name space).
std::string pedigreeTable(const std::vector<BestRow>& rows, const PedigreeCandidates& candidates,
                          const IdNames* names, const std::string& bestFile,
                          const std::string& idsFile);
