#pragma once

// known.tsv's records (formats/knownTable.h) put on the rows of the tables, for the mask
// (stats/candidateMask.h): each recorded mother among the mothers of parents.PAR, each father
// among the fathers, by number or, with ids.tsv, by name.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "formats/knownTable.h"
#include "model/problem.h"

class IdNames;
struct Cohort;

struct RecordedParents {
  // By offspring: a parent row, NO_RECORD or UNTYPED_RECORD (stats/candidateMask.h).
  std::vector<std::uint32_t> mothers;
  std::vector<std::uint32_t> fathers;
  std::size_t records = 0;  // the sides recorded
  std::size_t untyped = 0;  // of them, parents never typed
};

// Problems ("FILE:LINE: what", with the fix): an offspring or a parent the tables do not hold;
// a table by names without `names`. A parent that matches none is taken as one never typed
// (UNTYPED_RECORD) with `untypedAllowed`, else refused.
std::variant<RecordedParents, Problem> recordedParents(const KnownTable& table,
                                                       const std::string& file,
                                                       const Cohort& cohort, const IdNames* names,
                                                       bool untypedAllowed);
