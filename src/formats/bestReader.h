#pragma once

// best.tsv as score reads it: its offspring, mother, father and trios columns. A row with one
// parent or none gives no trio, and counts as unassigned.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "decide/truthScore.h"
#include "formats/trio.h"

// Throws InputError ("FILE:LINE: what") on a bad header or row or a file that cannot be read.
std::vector<BestPick> parseBestTable(std::string_view text, const std::string& fileName);
std::vector<BestPick> readBestTable(const std::filesystem::path& path);

// A best.tsv row as `loci` reads it. Columns are found by their header names, so that columns
// added to the table do not matter.
// A parent not named is 0.
struct BestExplanation : Trio {
  std::vector<int> offsets;  // per locus; -1 where not compared
  std::string confidence;
};

// Throws InputError ("FILE:LINE: what") on a header without offspring, mother, father, offsets
// or confidence, a bad row, or a file that cannot be read.
std::vector<BestExplanation> parseBestExplanations(std::string_view text,
                                                   const std::string& fileName);
std::vector<BestExplanation> readBestExplanations(const std::filesystem::path& path);
