#pragma once

// best.tsv as score reads it: its offspring, mother, father and trios columns. A row with one
// parent or none gives no trio, and counts as unassigned.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "decide/truthScore.h"

// Throws InputError ("FILE:LINE: what") on a bad header or row or a file that cannot be read.
std::vector<BestPick> parseBestTable(std::string_view text, const std::string& fileName);
std::vector<BestPick> readBestTable(const std::filesystem::path& path);
