/*
 * Cuts delimited text into records and fields and fits each record to the width of its header. A
 * reader settles its separator when it is built, and next() then yields one record per call.
 * Fields are views into the source text, except those with doubled quotes, which are views into
 * strings the reader owns and clears on the following call. The line counter also moves on for
 * line ends inside quotes, so messages still name the right line after such a field. parseCsv
 * joins the reader and fitRow into a table that owns its strings.
 */
#include "tools/convert/csv.h"

#include <array>
#include <cstring>

#include "formats/inputError.h"

namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// Excel's "sep=;" (perhaps quoted, as some programs write it) before the header.
bool sepLine(std::string_view line, char& separator) {
  // The quoted form is seven characters long; the five between the quotes are then checked like
  // the plain form.
  if (line.size() == 7 && line.front() == '"' && line.back() == '"') line = line.substr(1, 5);
  if (line.size() != 5 || !line.starts_with("sep=")) return false;
  separator = line[4];
  return separator != '"' && !isLineEnd(separator);
}

}  // namespace

char detectSeparator(std::string_view header) {
  constexpr std::array<char, 3> CANDIDATES = {'\t', ';', ','};
  std::array<std::size_t, 3> counts{};
  bool inQuotes = false;
  for (char c : header) {
    // A doubled quote flips the state twice and so leaves it as it was. In `"a;b",c` the semicolon
    // is not counted and the comma is.
    if (c == '"') inQuotes = !inQuotes;
    if (inQuotes) continue;
    for (std::size_t k = 0; k < CANDIDATES.size(); ++k) counts[k] += c == CANDIDATES[k];
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < CANDIDATES.size(); ++k) {
    // Strictly greater, so a tie stays with the earlier candidate: one ';' and one ',' give ';'.
    if (counts[k] > counts[best]) best = k;
  }
  return counts[best] == 0 ? '\0' : CANDIDATES[best];
}

CsvReader::CsvReader(std::string_view source, const std::string& fileName)
    : text(source), file(fileName) {
  // sheetText drops the mark; a text handed over directly may still hold it.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
  if (sepLine(first, delimiter)) {
    at = first.size();
    endLine();
    start = at;
    startLine = lineNumber;
    return;
  }
  // Also replaces whatever sepLine may have stored before it refused the line.
  delimiter = detectSeparator(first);
  if (delimiter == '\0' && text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    throw InputError(fileName, "the file is empty; export the sheet again, with its header row");
  }
  if (delimiter == '\0') {
    throw InputError(fileName, 1, 1,
                     "no separator in the header row; export the sheet as CSV (comma or "
                     "semicolon) or as tab-separated text, with a header row");
  }
}

CsvReader::CsvReader(std::string_view piece, const std::string& fileName, char separator,
                     std::size_t firstLine)
    : text(piece),
      file(fileName),
      delimiter(separator),
      startLine(firstLine),
      lineNumber(firstLine) {}

void CsvReader::rewind() {
  at = start;
  lineNumber = startLine;
}

// CR LF, LF or a lone CR.
void CsvReader::endLine() {
  // Both tests run, so CR LF is passed as one line end. At the end of the text just the line
  // number moves.
  if (at < text.size() && text[at] == '\r') ++at;
  if (at < text.size() && text[at] == '\n') ++at;
  ++lineNumber;
}

// Expects `at` on the opening quote and leaves it just past the closing one; next() checks what
// follows.
void CsvReader::quoted(Span& span, std::size_t column) {
  const std::size_t openLine = lineNumber;
  ++at;
  span.begin = at;
  for (;;) {
    const char* found =
        static_cast<const char*>(std::memchr(text.data() + at, '"', text.size() - at));
    const std::size_t quote =
        found == nullptr ? text.size() : static_cast<std::size_t>(found - text.data());
    for (std::size_t k = at; k < quote; ++k) {
      const char c = text[k];
      // A CR before an LF is not counted, so that CR LF adds one line and not two.
      if (c == '\n' || (c == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n'))) ++lineNumber;
    }
    if (quote >= text.size()) {
      throw InputError(file, openLine, column, "a quote opens a field that never closes");
    }
    if (span.owned != NOT_OWNED) owned[span.owned].append(text.substr(at, quote - at));
    at = quote + 1;
    if (at < text.size() && text[at] == '"') {
      // A doubled quote: the field no longer is a piece of the text.
      if (span.owned == NOT_OWNED) {
        // For `"a""b"` the part before the doubled quote, a, is copied here, one quote is added,
        // and the next turn of the loop appends b. From then on the field lives in `owned`, and
        // its length in the span is not used.
        span.owned = owned.size();
        owned.emplace_back(text.substr(span.begin, quote - span.begin));
      }
      owned[span.owned] += '"';
      ++at;
      continue;
    }
    span.length = quote - span.begin;
    return;
  }
}

bool CsvReader::next(std::vector<std::string_view>& fields) {
  fields.clear();
  spans.clear();
  owned.clear();
  if (at >= text.size()) return false;
  // Taken before the fields are read, as a quoted field may carry the record over several lines.
  recordLine = lineNumber;
  for (;;) {
    Span& span = spans.emplace_back();
    const std::size_t column = spans.size();
    if (at < text.size() && text[at] == '"') {
      quoted(span, column);
    } else {
      span.begin = at;
      while (at < text.size()) {
        const char c = text[at];
        if (c == delimiter || c == '\n' || c == '\r') break;
        ++at;
      }
      span.length = at - span.begin;
    }
    if (at < text.size() && text[at] == delimiter) {
      // The loop then opens another field even at the end of the text, so "a;" gives two fields,
      // the second empty.
      ++at;
      continue;
    }
    // An unquoted field stops at a separator, a line end or the end of the text, so this can arise
    // only after a closing quote.
    if (at < text.size() && !isLineEnd(text[at])) {
      throw InputError(file, lineNumber, column,
                       "text after the closing quote; a quote inside a quoted field is "
                       "written twice (\"\")");
    }
    endLine();
    break;
  }
  fields.reserve(spans.size());
  // Views are made once the record is complete: while `owned` still grows, its strings may move
  // and leave earlier views dangling.
  for (const Span& span : spans) {
    fields.push_back(span.owned == NOT_OWNED ? text.substr(span.begin, span.length)
                                             : std::string_view(owned[span.owned]));
  }
  return true;
}

bool fitRow(std::vector<std::string_view>& fields, std::size_t width, std::size_t named,
            const std::string& file, std::size_t line) {
  bool allEmpty = true;
  for (const std::string_view f : fields) allEmpty = allEmpty && f.empty();
  // Comes before the length checks, so that a blank line is skipped instead of being refused as
  // too short.
  if (allEmpty) return false;
  for (std::size_t k = width; k < fields.size(); ++k) {
    if (!fields[k].empty()) {
      throw InputError(file, line, k + 1,
                       "a value beyond the last column of the header row; give every column "
                       "a name");
    }
  }
  if (fields.size() < named) {
    throw InputError(file, line, fields.size(),
                     "the row has " + std::to_string(fields.size()) + " fields, the header " +
                         std::to_string(named));
  }
  // With a width of 5 and 3 named cells, rows of 3 or 4 fields are filled up to 5, and a row of 2
  // has been refused above.
  fields.resize(width);
  return true;
}

CsvTable parseCsv(std::string_view text, const std::string& file) {
  CsvReader reader(text, file);
  CsvTable table;
  table.separator = reader.separator();
  std::vector<std::string_view> fields;
  if (!reader.next(fields)) return table;
  // Spreadsheets often export empty columns after the last named one.
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  table.header.assign(fields.begin(), fields.end());
  while (reader.next(fields)) {
    if (!fitRow(fields, table.header.size(), table.header.size(), file, reader.line())) continue;
    // The strings are copied, as the views end with the next call of the reader.
    table.rows.push_back({reader.line(), {fields.begin(), fields.end()}});
  }
  return table;
}
