#pragma once

// The table of `parentage-tools loci`, and the locus names it takes from the tables' comment line.
//
// Its --tsv form is read by other programs (the HTML report among them): the columns below keep
// their names and their order, and any new column is added after the last. One row per locus in
// table order, then the row COMBINED_ROW. Numbers have six significant digits; NA where a value
// does not exist (a locus nobody was typed at, F where He is 0, a statistic that has no combined
// value). null_flag is "*" when null is above 0.05, else empty; with --best, the three columns of
// LOCI_BEST_HEADER follow, and best_flag is "!" on a locus far above the others.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view LOCI_HEADER =
    "locus\talleles\ttyped\tHo\tHe\tPIC\tF\thwe_p\thwe_se\tnull\tnull_flag\texcl1\texcl2\t"
    "excl_pair\tnonexcl1\tnonexcl2\tnonexcl_pair";
inline constexpr std::string_view LOCI_BEST_HEADER =
    "\terror_share\topposite_homozygotes\tbest_flag";
// With a blank, which no locus name of the tables' comment line holds, so that a locus called
// "combined" is never taken for it.
inline constexpr std::string_view COMBINED_ROW = "all loci";
inline constexpr std::string_view NOT_AVAILABLE = "NA";

// What precedes the locus names in the first comment line of the tables `convert` writes:
// "...; loci: NAME NAME ...", the names separated by spaces, to the end of the line.
inline constexpr std::string_view LOCI_COMMENT = "; loci:";

// The names after LOCI_COMMENT in `line`; empty when the line holds none.
std::vector<std::string> locusNamesIn(std::string_view line);

// The names of the first comment line of the table at `path` (comment lines start with '#')
// that holds LOCI_COMMENT, read up to the first data line; empty when there is none or the file
// cannot be read.
std::vector<std::string> tableLocusNames(const std::filesystem::path& path);

// "locus K" for locus k (from 0), with its name after it where `names` gives one other than its
// number: "locus 3 (Ssa197)".
std::string locusLabel(std::size_t k, const std::vector<std::string>& names);
