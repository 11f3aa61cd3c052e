#pragma once

// Spreadsheet exports: comma-, semicolon- or tab-separated UTF-8 text, quoted as RFC 4180 says (a
// field in double quotes may hold separators, line ends and doubled quotes), with LF, CR LF or CR
// line ends, and perhaps Excel's "sep=X" first line naming the separator.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct CsvRow {
  std::size_t line = 0;  // where the row starts in the file, from 1
  std::vector<std::string> fields;
};

struct CsvTable {
  char separator = ',';
  std::vector<std::string> header;
  std::vector<CsvRow> rows;  // as many fields as the header each
};

// The separator of a header line: whichever of tab, ';' and ',' occurs most often outside
// quotes (ties in that order); '\0' when none does.
char detectSeparator(std::string_view headerLine);

// Reads a text record by record, without copying it: a sheet is read twice, once to learn what
// its columns hold and once for the values, and may be large.
class CsvReader {
 public:
  // The separator is the one a first line "sep=X" names (that line is then no record), or the
  // one the first line holds most often. Throws InputError when the first line holds none.
  CsvReader(std::string_view source, const std::string& fileName);

  // A piece of a text cut at record starts, read with a known separator from line `firstLine`.
  CsvReader(std::string_view piece, const std::string& fileName, char separator,
            std::size_t firstLine);

  char separator() const { return delimiter; }
  // Where the next record starts: its offset in the text and its line.
  std::size_t offset() const { return at; }
  std::size_t nextLine() const { return lineNumber; }
  // The line the record last returned starts on, from 1.
  std::size_t line() const { return recordLine; }

  // The next record, its fields valid until the next call; false at the end of the text. Throws
  // InputError "FILE:LINE:COLUMN: what" for an unterminated quote or text after a closing quote.
  bool next(std::vector<std::string_view>& fields);

  // Back to the first record.
  void rewind();

 private:
  struct Span {
    std::size_t begin = 0;
    std::size_t length = 0;
    std::size_t owned = NOT_OWNED;  // index into owned for a field with doubled quotes
  };
  static constexpr std::size_t NOT_OWNED = static_cast<std::size_t>(-1);

  void quoted(Span& span, std::size_t column);
  void endLine();

  std::string_view text;
  const std::string& file;
  char delimiter = ',';
  std::size_t start = 0;  // where the first record begins
  std::size_t startLine = 1;
  std::size_t at = 0;
  std::size_t lineNumber = 1;
  std::size_t recordLine = 0;
  std::vector<Span> spans;
  std::vector<std::string> owned;
};

// Fits a record below a header of `width` cells, the last `width - named` of them blank: false for
// a row whose fields are all empty (spreadsheets export those), which is skipped. A row may stop
// anywhere past the named cells (it is filled up with empty fields); empty fields past the
// header's end are dropped. Throws InputError for a non-empty field past the end, or for fewer
// fields than the named cells.
bool fitRow(std::vector<std::string_view>& fields, std::size_t width, std::size_t named,
            const std::string& file, std::size_t line);

// The first record is the header, without the empty cells that close it; rows as fitRow leaves
// them. Throws InputError as CsvReader and fitRow do.
CsvTable parseCsv(std::string_view text, const std::string& fileName);
