#pragma once

// pedigree.csv, which `tidy --pedigree` writes for pedigree packages, animal models and breeding
// databases: the header id,mother,father, then every individual once, each after its parents:
// the candidates (mothers, then fathers, in parents.PAR order), then the offspring in sons.PRO
// order, an individual moved only to follow its parents. Rows of one name in ids.tsv are one
// individual: an adult of unknown sex, or a candidate that is also an offspring, which then has
// the parents of its offspring row. A parent is written where best.tsv's row has a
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

// Throws InputError naming `bestFile` for a row whose parent is not a candidate or an individual
// that would be its own ancestor, and `idsFile` for a number without a name or a name two
// offspring rows share (a pedigree's ids are one name space).
std::string pedigreeTable(const std::vector<BestRow>& rows, const PedigreeCandidates& candidates,
                          const IdNames* names, const std::string& bestFile,
                          const std::string& idsFile);
