#pragma once

// A tab-separated table read as text, for a table whose columns the reader shows rather than
// interprets (loci's table in the report): comment lines ("#...") before the header, the header's
// names, then rows of exactly as many fields.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct TsvTable {
  std::vector<std::string> comments;  // without the '#' and the blank after it
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  // The index of `column` in the header, or header.size().
  std::size_t column(std::string_view name) const;
};

// Throws InputError ("FILE:LINE: what") on no header or a row of another width.
TsvTable parseTsvTable(std::string_view text, const std::string& fileName);
TsvTable readTsvTable(const std::filesystem::path& path);
