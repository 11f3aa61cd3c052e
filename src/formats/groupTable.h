#pragma once

// A hand-made table of groups for best --groups: header "id<TAB>group", then one row per
// individual, its name as in ids.tsv and its groups ("a;b"; "*" or empty for any). best --born
// reads birth years in the same shape.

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

// The same shape with another second column: best --born's "id<TAB>born" (a birth year, empty
// when unknown; the caller reads the year).
std::vector<GroupRow> parseNameTable(std::string_view text, const std::string& fileName,
                                     std::string_view column);
std::vector<GroupRow> readNameTable(const std::filesystem::path& path, std::string_view column);
