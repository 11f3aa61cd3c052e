#include "tools/check/tableScan.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "formats/textFile.h"
#include "input/data.h"
#include "input/tableRows.h"
#include "input/token.h"
#include "model/parallel.h"

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";
const char* const MISSING_HINT = "write -99 for a missing allele";
const char* const SHEET_HINT =
    "this looks like a spreadsheet; run parentage-tools convert to make parentage's tables";

bool startsWithLetter(std::string_view s) {
  return !s.empty() && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// Scans one block of lines into `scanned`, its rows' values and columns into one array each.
class Scanner {
 public:
  explicit Scanner(ScannedTable& scanned) : table(scanned) {}

  void line(std::string_view text, std::size_t number) {
    if (isBlankLine(text)) return;
    const CommentChar marker(COMMENT_MARKER);
    ScannedRow row;
    row.line = number;
    const std::size_t firstColumn = columns.size();
    bool stops = false;
    std::size_t at = 0;
    Token t;
    const std::size_t before = table.findings.size();
    while (nextToken(text, at, marker, t)) {
      if (t.verdict == TokenVerdict::comment) {
        // The line is dropped whole: how its numbers would read no longer matters, but a token
        // that stops the reader before the marker still does.
        const auto misreads =
            std::remove_if(table.findings.begin() + static_cast<std::ptrdiff_t>(before),
                           table.findings.end(), [](const Finding& f) { return f.warning; });
        table.findings.erase(misreads, table.findings.end());
        columns.resize(firstColumn);
        if (stops) ++table.dataLines;
        return;
      }
      const std::string_view token = text.substr(t.column, t.length);
      if (t.verdict == TokenVerdict::number) {
        misread(token, t, number, t.column + t.length == text.size());
        if (t.value < 0 && t.value != MISSING_VALUE) [[unlikely]] {
          row.negatives.emplace_back(static_cast<std::uint32_t>(columns.size() - firstColumn),
                                     t.value);
        }
        columns.push_back(static_cast<std::uint32_t>(
            std::min<std::size_t>(t.column + 1, std::numeric_limits<std::uint32_t>::max())));
      } else {
        stops = true;
        stop(token, t, number);
      }
    }
    ++table.dataLines;
    if (stops) {
      columns.resize(firstColumn);
      return;
    }
    // The reader's own reading of the line, for the values it stores.
    const std::size_t firstValue = values.size();
    readRowValues(text, marker, MISSING_VALUE, values, row.hasMissing);
    table.rows.push_back(std::move(row));
    places.push_back(
        {firstValue, values.size() - firstValue, firstColumn, columns.size() - firstColumn});
  }

  // Once the block is scanned: its arrays go into the table, and each row points into them.
  void finish() {
    for (std::size_t r = 0; r < places.size(); ++r) {
      const Place& p = places[r];
      table.rows[r].values = std::span<const int>(values).subspan(p.value, p.values);
      table.rows[r].columns = std::span<const std::uint32_t>(columns).subspan(p.column, p.columns);
    }
    table.valueStore.push_back(std::move(values));
    table.columnStore.push_back(std::move(columns));
  }

 private:
  void add(std::size_t line, std::size_t column, bool warning, std::string kind, std::string text) {
    table.findings.push_back({table.file, line, column, warning, std::move(kind), std::move(text)});
  }

  void stop(std::string_view token, const Token& t, std::size_t line) {
    const std::size_t column = t.column + 1;
    if (line == 1 && t.column == 0 && token.starts_with(BOM)) {
      add(line, column, false, "bom",
          "the file starts with a byte-order mark (BOM); save it as plain text without one "
          "(UTF-8 without BOM, or ASCII)");
    } else if (t.verdict == TokenVerdict::zero) {
      add(line, column, false, "zero",
          quotedValue(token) + " reads as 0, which parentage does not accept; " + MISSING_HINT);
    } else if (t.verdict == TokenVerdict::outOfRange) {
      add(line, column, false, "range",
          quotedValue(token) +
              " does not fit 32 bits (-2147483648 to 2147483647); write "
              "allele sizes and identifiers as small whole numbers");
    } else if (token == "\r") {
      add(line, column, false, "cr",
          "a carriage return on its own (a blank line, or a blank before the line end, in a "
          "file with Windows line ends); remove trailing blanks and blank lines, or save with "
          "Unix (LF) line ends");
    } else if (token.find_first_of(",;") != std::string_view::npos && t.column == 0) {
      // Cells joined by a spreadsheet's separator, where no table of parentage has one.
      add(line, column, false, "text",
          "text " + quotedValue(token) + " where a number belongs; " + SHEET_HINT);
    } else if (startsWithLetter(token) || token.starts_with("?") || token.starts_with(".")) {
      add(line, column, false, "text",
          "text " + quotedValue(token) + " where a number belongs; " +
              (line == 1 && t.column == 0 ? SHEET_HINT : MISSING_HINT));
    } else {
      add(line, column, false, "text",
          quotedValue(token) + " is not a number; write whole numbers only, " + MISSING_HINT);
    }
  }

  // A number followed by characters the reader ignores.
  void misread(std::string_view token, const Token& t, std::size_t line, bool lastOnLine) {
    if (t.used == t.length) return;
    const std::string_view rest = token.substr(t.used);
    // The CR of a Windows line end is ignored, as intended.
    if (rest == "\r" && lastOnLine) return;
    const std::size_t column = t.column + t.used + 1;
    const std::string read = "parentage reads " + quotedValue(token) + " as " +
                             std::to_string(t.value) + " and ignores the rest";
    if (rest[0] == ',' || rest[0] == ';') {
      add(line, column, true, "separator",
          std::string("'") + rest[0] + "' between values: " + read +
              "; separate values with spaces or tabs (parentage-tools convert reads spreadsheet "
              "exports)");
    } else if (rest.find('\r') != std::string_view::npos) {
      add(line, column, true, "cr inside",
          "a carriage return inside the line (old Mac line ends?): " + read +
              "; save the file with LF line ends");
    } else if (rest[0] == '.') {
      add(line, column, true, "decimal", "a decimal number: " + read + "; write whole numbers");
    } else {
      add(line, column, true, "glued", read + "; separate values with spaces or tabs");
    }
  }

  // A row's values and columns in the block's arrays, which grow as it is scanned.
  struct Place {
    std::size_t value = 0;
    std::size_t values = 0;
    std::size_t column = 0;
    std::size_t columns = 0;
  };
  ScannedTable& table;
  std::vector<int> values;
  std::vector<std::uint32_t> columns;
  std::vector<Place> places;
};

}  // namespace

std::string formatFinding(const Finding& f) {
  std::string text = f.file + ":";
  if (f.line > 0) text += std::to_string(f.line) + ":" + std::to_string(f.column) + ":";
  text += f.warning ? " warning: " : " ";
  return text + f.text;
}

ScannedTable scanTable(std::string_view text, const std::string& file, unsigned threads) {
  // Blocks of whole lines, each scanned on its own and joined in order: the same table for every
  // thread count. Each block knows its first line's number, counted first (a fast pass).
  constexpr std::size_t BLOCK_BYTES = 1 << 20;
  const BlockSplit split(std::max<std::size_t>(1, text.size() / BLOCK_BYTES), threads, 4);
  std::vector<std::size_t> starts = {0};
  std::vector<std::size_t> firstLines = {1};
  for (std::size_t b = 1; b < split.blocks; ++b) {
    const std::size_t from = std::max(starts.back(), split.first(b) * BLOCK_BYTES);
    const std::size_t feed = text.find('\n', from);
    if (feed == std::string_view::npos) break;
    firstLines.push_back(firstLines.back() +
                         static_cast<std::size_t>(std::count(
                             text.begin() + static_cast<std::ptrdiff_t>(starts.back()),
                             text.begin() + static_cast<std::ptrdiff_t>(feed + 1), '\n')));
    starts.push_back(feed + 1);
  }
  starts.push_back(text.size() + 1);
  std::vector<ScannedTable> parts(starts.size() - 1);
  inBlocks(parts.size(), split.threads, [&](std::size_t block, unsigned) {
    ScannedTable& part = parts[block];
    part.file = file;
    Scanner scanner(part);
    std::size_t number = firstLines[block];
    // The last block's bound lies past the text: its last line may lack a line feed.
    for (std::size_t start = starts[block]; start < starts[block + 1];) {
      const std::size_t end = text.find('\n', start);
      scanner.line(text.substr(start, end == std::string_view::npos ? end : end - start), number);
      if (end == std::string_view::npos) break;
      start = end + 1;
      ++number;
    }
    scanner.finish();
  });
  ScannedTable table;
  table.file = file;
  table.readable = true;
  // Reserved whole: a vector of a million rows grown by doubling holds one and a half times them
  // while it moves them.
  std::size_t total = 0;
  for (const ScannedTable& part : parts) total += part.rows.size();
  table.rows.reserve(total);
  for (ScannedTable& part : parts) {
    table.dataLines += part.dataLines;
    std::move(part.rows.begin(), part.rows.end(), std::back_inserter(table.rows));
    std::move(part.findings.begin(), part.findings.end(), std::back_inserter(table.findings));
    // The arrays move whole, so that the rows' spans still point into them.
    std::move(part.valueStore.begin(), part.valueStore.end(), std::back_inserter(table.valueStore));
    std::move(part.columnStore.begin(), part.columnStore.end(),
              std::back_inserter(table.columnStore));
    part = ScannedTable();
  }
  return table;
}
