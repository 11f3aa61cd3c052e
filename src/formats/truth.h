#pragma once

// truth.tsv, written by the simulator: header "offspring\tmother\tfather\tunsampled_mother\t
// unsampled_father", then one row per offspring in sons.PRO order, numbered from 1; 0 for a true
// parent that is not in parents.PAR, which the last two columns then number (from 1 per sex; 0 for
// a sampled parent), so that offspring of one unsampled parent can be told. A truth of the first
// three columns alone, as simulate wrote before, reads with every unsampled parent 0.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trio.h"
#include "model/problem.h"

// The file beside the two tables that names every offspring's true parents, and its header.
inline constexpr std::string_view TRUTH_FILE = "truth.tsv";
inline constexpr std::string_view TRUTH_HEADER =
    "offspring\tmother\tfather\tunsampled_mother\tunsampled_father";
inline constexpr std::string_view TRUTH_HEADER_NAMED_ONLY = "offspring\tmother\tfather";

// A truth row: the trio, and which unsampled parent stands for a 0.
struct TruthRow : Trio {
  int unsampledMother = 0;
  int unsampledFather = 0;
};

// Entry i is the truth of offspring i + 1, the true parents' identifiers in the parents table.
// Throws InputError ("FILE:LINE: what") on a bad header, a bad row, rows out of order, or a file
// that cannot be read.
std::vector<TruthRow> parseTruthRows(std::string_view text, const std::string& fileName);
std::vector<TruthRow> readTruthRows(const std::filesystem::path& path);
// The trios alone.
std::vector<Trio> parseTruth(std::string_view text, const std::string& fileName);
std::vector<Trio> readTruth(const std::filesystem::path& path);

// "TRUTH has N offspring, SONS M" when a truth of `truthOffspring` rows cannot belong to a sons
// table of `sonsOffspring` offspring; nullopt when the counts agree.
std::optional<Problem> truthSizeProblem(const std::string& truthFile, std::size_t truthOffspring,
                                        const std::string& sonsFile, std::size_t sonsOffspring);
