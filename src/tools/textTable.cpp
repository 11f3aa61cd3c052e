/*
 * Renders rows of text cells either padded into columns or tab-separated. Padding needs the final
 * width of each column, so the aligned form walks the rows twice.
 */
#include "tools/textTable.h"

#include <algorithm>

std::string alignedTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width;
  for (const std::vector<std::string>& row : rows) {
    // Rows may differ in length: the widths grow to the longest row, and a shorter row simply ends
    // early.
    width.resize(std::max(width.size(), row.size()), 0);
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  std::string out;
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Cannot underflow, as width[c] is at least this cell's size.
      const std::string pad(width[c] - row[c].size(), ' ');
      if (c != 0) line += "  ";
      line += c == 0 ? row[c] + pad : pad + row[c];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + '\n';
  }
  return out;
}

std::string tsvTable(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const std::vector<std::string>& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c != 0) out += '\t';
      out += row[c];
    }
    out += '\n';
  }
  return out;
}
