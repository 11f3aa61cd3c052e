#pragma once

// best.tsv, the table `best` writes and `score` and `report` read. A header, then one row per
// offspring in offspring order: the likeliest explanation's mother and father, a side left empty
// when "not sampled" is its answer; the explanation's posterior and each named parent's own
// (empty for an empty side); lod against both parents unsampled and delta against the runner-up
// explanation (natural logs); trios, the offspring's compatible trios at best's radius (empty
// without one); the loci compared; offsets per locus, comma-separated, "-" where a locus was not
// compared (empty with no parent named); the confidence. Numbers have four decimals. With names,
// the columns offspring_name, mother_name and father_name follow.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trio.h"

class IdNames;

// One offspring's likeliest explanation as best.tsv writes it (stats/bestTrio fills it); a
// parent 0 where "not sampled" is that side's answer.
struct BestAssignment : Trio {
  double posterior = 0;        // of the explanation
  double motherPosterior = 0;  // of the named mother, over every explanation with her
  double fatherPosterior = 0;
  double lod = 0;  // against both parents unsampled (unrelated)
  // The explanation's log posterior odds against the runner-up. Without a restriction, at most
  // the offspring's search reach (how far below the best every pair left out lies, ln 10^6 or
  // more), which then means "at least".
  std::optional<double> delta;
  std::optional<std::size_t> trios;  // with a restriction: the offspring's compatible trios
  int loci = 0;                      // typed in the offspring and every named parent
  std::vector<int> offsets;          // per locus, -1 where not compared; empty with no parent named

  bool isTrio() const { return mother != 0 && father != 0; }
};

// The posteriors at and above which a row is called strict or relaxed; absent when no posterior
// keeps its promise in the calibration.
inline constexpr double STRICT_SHARE = 0.95;
inline constexpr double RELAXED_SHARE = 0.80;
struct Thresholds {
  std::optional<double> strict = STRICT_SHARE;
  std::optional<double> relaxed = RELAXED_SHARE;
};

// The confidence column: "strict", "relaxed" or "" for a row of any shape, by its posterior.
std::string_view confidenceOf(const BestAssignment& assignment, const Thresholds& thresholds);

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
