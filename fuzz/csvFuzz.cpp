// Arbitrary bytes as a spreadsheet export. A table the reader accepts must have a field for every
// header column in each row, and written back with every field quoted it must read as the same
// table; the genotype-sheet reader on it may reject it only through InputError.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/inputError.h"
#include "tools/convert/csv.h"
#include "tools/convert/genotypeSheet.h"

namespace {

std::string quoted(const std::vector<std::string>& fields, char separator) {
  std::string line;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) line += separator;
    line += '"';
    for (char c : fields[k]) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  CsvTable table;
  try {
    table = parseCsv(text, "fuzz.csv");
  } catch (const InputError&) {
    return 0;
  }
  std::size_t previous = 0;
  for (const CsvRow& row : table.rows) {
    if (row.fields.size() != table.header.size() || row.line <= previous) __builtin_trap();
    previous = row.line;
  }
  if (table.header.size() >= 2) {
    std::string again = quoted(table.header, table.separator);
    for (const CsvRow& row : table.rows) again += quoted(row.fields, table.separator);
    const CsvTable reread = parseCsv(again, "again.csv");
    if (reread.header != table.header || reread.rows.size() != table.rows.size()) __builtin_trap();
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      if (reread.rows[i].fields != table.rows[i].fields) __builtin_trap();
    }
  }
  std::vector<std::string> problems;
  SheetLayout layout;
  layout.sexColumn = "sex";
  layout.sexRequired = size % 2 == 0;
  layout.missing = defaultMissingCodes();
  try {
    readGenotypeSheet(table, "fuzz.csv", layout, problems);
  } catch (const InputError&) {
  }
  return 0;
}
