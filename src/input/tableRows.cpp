/*
 * Turns text into table rows. readLines cuts the text at line feeds, skips blank lines and passes
 * the others to readRowValues, which pulls tokens one by one and stores their values. appendRows
 * joins row sets read separately, keeping rows and missing flags in step.
 */
#include "input/tableRows.h"

#include <cstring>
#include <iterator>

#include "model/genotype.h"

LineRead readRowValues(std::string_view line, CommentChar marker, int missingCode,
                       std::vector<int>& row, bool& hasMissing) {
  bool carry = false;
  bool rowMissing = false;
  std::size_t at = 0;
  Token token;
  while (nextToken(line, at, marker, token)) {
    if (token.verdict != TokenVerdict::number) {
      return token.verdict == TokenVerdict::comment ? LineRead::comment : LineRead::unreadable;
    }
    int value = token.value;
    // Taken by branches, not selects: the values are positive nearly always, and a select chain
    // would make every value wait on the carry of the one before.
    if (value < 0 || carry) [[unlikely]] {
      // Validity is judged on the value as read, before the carry overwrites it, so invalid values
      // chain: with missing code -99, "-5 -7 3 4" stores INVALID_ALLELE three times, then 4.
      const bool invalid = value < 0 && value != missingCode;
      if (carry) value = INVALID_ALLELE;
      carry = invalid;
      if (invalid) value = INVALID_ALLELE;
    }
    // A missing code replaced by the carry does not count as missing.
    rowMissing = rowMissing || value == missingCode;
    row.push_back(value);
  }
  hasMissing = rowMissing;
  return LineRead::row;
}

bool readLines(std::string_view text, CommentChar marker, int missingCode, TableRows& out) {
  // An empty view may hold a null pointer, which memchr must not be given.
  if (text.empty()) return true;
  std::vector<int> row;
  const char* const end = text.data() + text.size();
  for (const char* start = text.data();;) {
    const void* feed = std::memchr(start, '\n', static_cast<std::size_t>(end - start));
    const char* const lineEnd = feed != nullptr ? static_cast<const char*>(feed) : end;
    const std::string_view line(start, static_cast<std::size_t>(lineEnd - start));
    if (!isBlankLine(line)) {
      // A comment line can leave values behind, so the row is emptied before each line.
      row.clear();
      bool hasMissing = false;
      switch (readRowValues(line, marker, missingCode, row, hasMissing)) {
        case LineRead::row:
          out.rows.emplace_back(row);
          out.rowHasMissing.push_back(hasMissing);
          break;
        case LineRead::comment:
          break;
        case LineRead::unreadable:
          return false;
      }
    }
    // Text ending in a line feed takes one more pass over an empty line, which is skipped as
    // blank.
    if (lineEnd == end) return true;
    start = lineEnd + 1;
  }
}

void appendRows(TableRows& out, TableRows& more) {
  if (out.rows.empty()) {
    out = std::move(more);
  } else {
    out.rows.insert(out.rows.end(), std::make_move_iterator(more.rows.begin()),
                    std::make_move_iterator(more.rows.end()));
    out.rowHasMissing.insert(out.rowHasMissing.end(), more.rowHasMissing.begin(),
                             more.rowHasMissing.end());
  }
  // Moving the elements leaves emptied rows behind in `more`, so it is reset.
  more = {};
}
