/*
 * Parses tab-separated text into a table of owned strings, without interpreting a value. Leading
 * '#' lines become comments, the next line the header, and each later line a row of the header's
 * width.
 */
#include "formats/tsvTable.h"

#include <algorithm>
#include <optional>

#include "formats/inputError.h"
#include "formats/textFile.h"

namespace {

std::vector<std::string> fieldsOf(std::string_view line) {
  const std::vector<std::string_view> fields = splitFields(line);
  // Copied, because the views point into the text being parsed and the table must outlive it.
  return {fields.begin(), fields.end()};
}

}  // namespace

std::size_t TsvTable::column(std::string_view name) const {
  // An unknown name gives header.size(), which must be ruled out before a row is indexed with it;
  // of equal names the first is found.
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

TsvTable parseTsvTable(std::string_view text, const std::string& fileName) {
  TsvTable table;
  const std::vector<std::string_view> lines = splitLines(text);
  std::size_t i = 0;
  // i is kept after the loop as the header's index. Past the header a '#' line is an ordinary row.
  for (; i < lines.size() && lines[i].starts_with('#'); ++i) {
    std::string_view comment = lines[i].substr(1);
    if (comment.starts_with(' ')) comment.remove_prefix(1);
    table.comments.emplace_back(comment);
  }
  if (i == lines.size()) throw InputError(fileName, i + 1, "no header line");
  table.header = fieldsOf(lines[i]);
  for (++i; i < lines.size(); ++i) {
    std::vector<std::string> row = fieldsOf(lines[i]);
    // A blank line is one empty field, so it is refused unless the header has a single column.
    if (row.size() != table.header.size()) {
      throw InputError(
          fileName, i + 1,
          "expected " + std::to_string(table.header.size()) + " fields, as the header");
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

TsvTable readTsvTable(const std::filesystem::path& path) {
  return parseTsvTable(readTextFile(path), path.string());
}
