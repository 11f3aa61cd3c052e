#pragma once

// best.tsv, the table `best` writes and `score` and `report` read. A header, then one row per
// offspring in offspring order: the likeliest explanation's mother and father, a side left empty
// when "not sampled" is its answer; the explanation's posterior and each named parent's own
// (empty for an empty side); lod against both parents unsampled and delta against the runner-up
// explanation (natural logs); trios, the offspring's compatible trios at best's radius (empty
// without one); the loci compared; offsets per locus, comma-separated, "-" where a locus was not
// compared (empty with no parent named); the confidence. Numbers have four decimals. With names,
// the columns offspring_name, mother_name and father_name follow.

#include <string>
#include <string_view>
#include <vector>

#include "stats/bestTrio.h"
#include "stats/calibration.h"

class IdNames;

inline constexpr std::string_view BEST_FILE = "best.tsv";

inline constexpr std::string_view BEST_HEADER =
    "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\ttrios\t"
    "loci\toffsets\tconfidence";
inline constexpr std::string_view BEST_NAME_HEADER = "\toffspring_name\tmother_name\tfather_name";

// A lod, delta or posterior as best.tsv writes it.
std::string lodText(double value);

// With `names`, a number without a name throws InputError naming `idsFile`.
std::string bestTable(const std::vector<BestAssignment>& assignments, const Thresholds& thresholds,
                      const IdNames* names, const std::string& idsFile);
