/*
 * Turns a two-column, tab-separated text into rows keyed by a unique id. The read functions load a
 * file and hand its text on with the path, which error messages then carry. parseNameTable does
 * all the parsing, and parseGroupTable is that same parse with the second column called "group".
 */
#include "formats/groupTable.h"

#include <set>

#include "formats/inputError.h"
#include "formats/textFile.h"

std::vector<GroupRow> parseGroupTable(std::string_view text, const std::string& file) {
  return parseNameTable(text, file, "group");
}

std::vector<GroupRow> parseNameTable(std::string_view text, const std::string& file,
                                     std::string_view column) {
  std::vector<std::string_view> lines = splitLines(text);
  for (std::string_view& line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  if (lines.empty() || lines[0] != "id\t" + std::string(column)) {
    throw InputError(file, 1, "expected the header \"id<TAB>" + std::string(column) + "\"");
  }
  std::vector<GroupRow> rows;
  std::set<std::string_view> seen;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // A blank line is skipped but still counted, so i + 1 stays the line number in the file.
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    // Exactly one tab is allowed: "A7\t" passes with an empty second field, while "A7" and
    // "A7\tx\t" are refused.
    if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) {
      throw InputError(file, i + 1,
                       "expected two tab-separated fields: id, " + std::string(column));
    }
    const std::string_view id = line.substr(0, tab);
    if (id.empty()) throw InputError(file, i + 1, "the id is empty");
    if (!seen.insert(id).second) {
      throw InputError(file, i + 1, "a second row for " + std::string(id));
    }
    rows.push_back({std::string(id), std::string(line.substr(tab + 1)), i + 1});
  }
  return rows;
}

std::vector<GroupRow> readGroupTable(const std::filesystem::path& path) {
  return parseGroupTable(readTextFile(path), path.string());
}

std::vector<GroupRow> readNameTable(const std::filesystem::path& path, std::string_view column) {
  return parseNameTable(readTextFile(path), path.string(), column);
}
