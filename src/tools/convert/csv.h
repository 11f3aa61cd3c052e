#pragma once

// Spreadsheet exports: comma-, semicolon- or tab-separated text with a header row, quoted as
// RFC 4180 says (a field in double quotes may hold separators, line ends and doubled quotes),
// with or without a byte-order mark, with LF, CR LF or CR line ends.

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

// Throws InputError "FILE:LINE:COLUMN: what", COLUMN counting fields from 1, for a header
// without a separator, an unterminated quote, text after a closing quote, or a row with more
// non-empty fields than the header or with fewer fields. Rows whose fields are all empty are
// dropped, and so are empty fields past the header's end.
CsvTable parseCsv(std::string_view text, const std::string& fileName);
CsvTable readCsv(const std::filesystem::path& path);
