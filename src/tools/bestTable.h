#pragma once

#include <string>
#include <vector>

#include "analysis/bestTrio.h"
#include "analysis/calibration.h"

class IdNames;

// best.tsv: a header, then one row per assignment in offspring order. Empty cells where an
// assignment has no such value; offsets "-" where a locus was not compared. With names, the
// columns offspring_name, mother_name and father_name follow; a number without a name throws
// InputError naming `idsFile`.
std::string bestTable(const std::vector<BestAssignment>& assignments, const Thresholds& thresholds,
                      const IdNames* names, const std::string& idsFile);
