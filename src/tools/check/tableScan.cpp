#include "tools/check/tableScan.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "input/data.h"
#include "input/token.h"

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";
const char* const MISSING_HINT = "write -99 for a missing allele";

bool startsWithLetter(std::string_view s) {
  return !s.empty() && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// A token as typed, in quotes, with a carriage return made visible.
std::string shown(std::string_view token) {
  std::string out = "\"";
  for (char c : token) {
    if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

class Scanner {
 public:
  explicit Scanner(ScannedTable& scanned) : table(scanned) {}

  void line(std::string_view text, std::size_t number) {
    if (isBlankLine(text)) return;
    const CommentChar marker(COMMENT_MARKER);
    ScannedRow row;
    row.line = number;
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
        if (stops) ++table.dataLines;
        return;
      }
      const std::string_view token = text.substr(t.column, t.length);
      if (t.verdict == TokenVerdict::number) {
        misread(token, t, number, t.column + t.length == text.size());
        if (t.value < 0 && t.value != MISSING_VALUE) [[unlikely]] {
          row.negatives.emplace_back(static_cast<std::uint32_t>(row.columns.size()), t.value);
        }
        row.columns.push_back(static_cast<std::uint32_t>(
            std::min<std::size_t>(t.column + 1, std::numeric_limits<std::uint32_t>::max())));
      } else {
        stops = true;
        stop(token, t, number);
      }
    }
    ++table.dataLines;
    if (stops) return;
    // The reader's own reading of the line, for the values it stores.
    reader.get_row(text, MISSING_VALUE, row.values);
    row.hasMissing = reader.rowHasMissing.back();
    table.rows.push_back(std::move(row));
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
          shown(token) + " reads as 0, which parentage does not accept; " + MISSING_HINT);
    } else if (t.verdict == TokenVerdict::outOfRange) {
      add(line, column, false, "range",
          shown(token) +
              " does not fit 32 bits (-2147483648 to 2147483647); write "
              "allele sizes and identifiers as small whole numbers");
    } else if (token == "\r") {
      add(line, column, false, "cr",
          "a carriage return on its own (a blank line, or a blank before the line end, in a "
          "file with Windows line ends); remove trailing blanks and blank lines, or save with "
          "Unix (LF) line ends");
    } else if (startsWithLetter(token) || token.starts_with("?") || token.starts_with(".")) {
      add(line, column, false, "text",
          "text " + shown(token) + " where a number belongs; " + MISSING_HINT);
    } else {
      add(line, column, false, "text",
          shown(token) + " is not a number; write whole numbers only, " + MISSING_HINT);
    }
  }

  // A number followed by characters the reader ignores.
  void misread(std::string_view token, const Token& t, std::size_t line, bool lastOnLine) {
    if (t.used == t.length) return;
    const std::string_view rest = token.substr(t.used);
    // The CR of a Windows line end is ignored, as intended.
    if (rest == "\r" && lastOnLine) return;
    const std::size_t column = t.column + t.used + 1;
    const std::string read = "parentage reads " + shown(token) + " as " + std::to_string(t.value) +
                             " and ignores the rest";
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

  ScannedTable& table;
  std::istringstream noInput;
  // Reads nothing itself: its get_row gives each clean line the values the reader stores.
  Data reader{noInput, MISSING_VALUE, std::string(COMMENT_MARKER)};
};

}  // namespace

std::string formatFinding(const Finding& f) {
  std::string text = f.file + ":";
  if (f.line > 0) text += std::to_string(f.line) + ":" + std::to_string(f.column) + ":";
  text += f.warning ? " warning: " : " ";
  return text + f.text;
}

ScannedTable scanTable(std::string_view text, const std::string& file) {
  ScannedTable table;
  table.file = file;
  table.readable = true;
  Scanner scanner(table);
  std::size_t number = 1;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    scanner.line(text.substr(start, end == std::string_view::npos ? end : end - start), number);
    if (end == std::string_view::npos) break;
    start = end + 1;
    ++number;
  }
  return table;
}
