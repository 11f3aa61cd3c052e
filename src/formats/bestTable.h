#pragma once

// best.tsv, the table `best` writes and `score` reads. A header, then one row per offspring in
// offspring order: the best trio's mother and father; for an offspring without a compatible trio
// its best single parent in one of the two columns, the other empty; both empty for an offspring
// without any candidate. lod and delta have four decimals and stay empty where there is no value;
// offsets are per locus, comma-separated, "-" where a locus was not compared. With names, the
// columns offspring_name, mother_name and father_name follow.

#include <string>
#include <string_view>
#include <vector>

#include "stats/bestTrio.h"
#include "stats/calibration.h"

class IdNames;

inline constexpr std::string_view BEST_HEADER =
    "offspring\tmother\tfather\tlod\tdelta\ttrios\tloci\toffsets\tconfidence";
inline constexpr std::string_view BEST_NAME_HEADER = "\toffspring_name\tmother_name\tfather_name";

// A lod or delta as best.tsv writes it.
std::string lodText(double value);

// With `names`, a number without a name throws InputError naming `idsFile`.
std::string bestTable(const std::vector<BestAssignment>& assignments, const Thresholds& thresholds,
                      const IdNames* names, const std::string& idsFile);
