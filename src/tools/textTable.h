#pragma once

#include <string>
#include <vector>

// The first row is the header. Aligned: the first column left-aligned, the others right-aligned,
// two spaces between columns. TSV: tab-separated, as given.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows);
std::string tsvTable(const std::vector<std::vector<std::string>>& rows);
