#pragma once

// A hand-made table of groups for best --groups: header "id<TAB>group", then one row per
// individual, its name as in ids.tsv and its groups ("a;b"; "*" or empty for any).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct GroupRow {
  std::string id;
  std::string group;
  std::size_t line = 0;  // from 1
};

// Throws InputError ("FILE:LINE: what") on a bad header or row, or a name given twice.
std::vector<GroupRow> parseGroupTable(std::string_view text, const std::string& fileName);
std::vector<GroupRow> readGroupTable(const std::filesystem::path& path);
