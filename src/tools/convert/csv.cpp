#include "tools/convert/csv.h"

#include <array>
#include <optional>

#include "formats/inputError.h"
#include "formats/textFile.h"

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Splits records field by field; `at` walks the text, `line` counts the lines it passed.
class Scanner {
 public:
  Scanner(std::string_view source, char delimiter, const std::string& fileName)
      : text(source), separator(delimiter), file(fileName) {}

  bool done() const { return at >= text.size(); }
  std::size_t line() const { return lineNumber; }

  // One record; false at the end of the text.
  bool record(std::vector<std::string>& fields) {
    fields.clear();
    if (done()) return false;
    for (;;) {
      std::string& field = fields.emplace_back();
      const std::size_t column = fields.size();
      if (at < text.size() && text[at] == '"') {
        quoted(field, column);
      } else {
        while (at < text.size() && text[at] != separator && !isLineEnd(text[at])) {
          field += text[at++];
        }
      }
      if (at < text.size() && text[at] == separator) {
        ++at;
        continue;
      }
      if (at < text.size() && !isLineEnd(text[at])) {
        throw InputError(file, lineNumber, column,
                         "text after the closing quote; a quote inside a quoted field is "
                         "written twice (\"\")");
      }
      endLine();
      return true;
    }
  }

 private:
  static bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

  // CR LF, LF or a lone CR.
  void endLine() {
    const bool cr = at < text.size() && text[at] == '\r';
    if (cr) ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    ++lineNumber;
  }

  void quoted(std::string& field, std::size_t column) {
    const std::size_t openLine = lineNumber;
    ++at;
    for (;;) {
      if (at >= text.size()) {
        throw InputError(file, openLine, column, "a quote opens a field that never closes");
      }
      const char c = text[at++];
      if (c == '"') {
        if (at < text.size() && text[at] == '"') {
          field += '"';
          ++at;
          continue;
        }
        return;
      }
      if (c == '\n' || (c == '\r' && (at >= text.size() || text[at] != '\n'))) ++lineNumber;
      field += c;
    }
  }

  std::string_view text;
  char separator;
  const std::string& file;
  std::size_t at = 0;
  std::size_t lineNumber = 1;
};

bool allEmpty(const std::vector<std::string>& fields) {
  for (const std::string& f : fields) {
    if (!f.empty()) return false;
  }
  return true;
}

}  // namespace

char detectSeparator(std::string_view header) {
  constexpr std::array<char, 3> CANDIDATES = {'\t', ';', ','};
  std::array<std::size_t, 3> counts{};
  bool inQuotes = false;
  for (char c : header) {
    if (c == '"') inQuotes = !inQuotes;
    if (inQuotes) continue;
    for (std::size_t k = 0; k < CANDIDATES.size(); ++k) counts[k] += c == CANDIDATES[k];
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < CANDIDATES.size(); ++k) {
    if (counts[k] > counts[best]) best = k;
  }
  return counts[best] == 0 ? '\0' : CANDIDATES[best];
}

CsvTable parseCsv(std::string_view text, const std::string& file) {
  if (text.starts_with(BOM)) text.remove_prefix(BOM.size());
  CsvTable table;
  table.separator = detectSeparator(text.substr(0, text.find_first_of("\r\n")));
  if (table.separator == '\0') {
    throw InputError(file, 1, 1,
                     "no separator in the header row; export the sheet as CSV (comma or "
                     "semicolon) or as tab-separated text, with a header row");
  }
  Scanner scanner(text, table.separator, file);
  scanner.record(table.header);
  // Spreadsheets often export empty columns after the last named one.
  while (!table.header.empty() && table.header.back().empty()) table.header.pop_back();

  std::vector<std::string> fields;
  for (std::size_t line = scanner.line(); scanner.record(fields); line = scanner.line()) {
    if (allEmpty(fields)) continue;
    for (std::size_t k = table.header.size(); k < fields.size(); ++k) {
      if (!fields[k].empty()) {
        throw InputError(file, line, k + 1,
                         "a value beyond the last column of the header row; give every column "
                         "a name");
      }
    }
    if (fields.size() < table.header.size()) {
      throw InputError(file, line, fields.size(),
                       "the row has " + std::to_string(fields.size()) + " fields, the header " +
                           std::to_string(table.header.size()));
    }
    fields.resize(table.header.size());
    table.rows.push_back({line, fields});
  }
  return table;
}

CsvTable readCsv(const std::filesystem::path& path) {
  const std::optional<std::string> text = readWholeFile(path);
  if (!text) throw InputError(path.string(), "cannot be read");
  return parseCsv(*text, path.string());
}
