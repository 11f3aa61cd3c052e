// Arbitrary bytes as a spreadsheet export. A table the reader accepts must have a field for every
// header column in each row, and written back with every field quoted it must read as the same
// table. Converted (as the parents and the offspring, or as one sheet with a role column, under a
// name holding a line break), the sheet is refused through the messages only, or gives tables
// whose one comment line is their first and whose every other line is allele sizes (and an
// identifier): no header cell, name or path spills into a row. The sheets are read from a file by
// convert's own reader, so that what the file reader does to the bytes (line ends) is fuzzed too.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/inputError.h"
#include "tools/convert/csv.h"
#include "tools/convert/tables.h"

namespace {

// A folder of the run's own for the one sheet file every input is written to, made once and
// taken away when the run ends.
struct SheetFolder {
  SheetFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "csvFuzz.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    path = pattern;
  }
  ~SheetFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  SheetFolder(const SheetFolder&) = delete;
  SheetFolder& operator=(const SheetFolder&) = delete;
  std::filesystem::path path;
};

const std::filesystem::path& sheetFolder() {
  static const SheetFolder folder;
  return folder.path;
}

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
  // A sheet this reader refuses may still convert: GenAlEx's rows reach past its first row.
  CsvTable table;
  bool parsed = true;
  try {
    table = parseCsv(text, "fuzz.csv");
  } catch (const InputError&) {
    parsed = false;
  }
  std::size_t previous = 0;
  for (const CsvRow& row : table.rows) {
    if (row.fields.size() != table.header.size() || row.line <= previous) __builtin_trap();
    previous = row.line;
  }
  if (parsed && table.header.size() >= 2) {
    // The separator named, as it may be one that only a "sep=" line makes.
    std::string again = std::string("sep=") + table.separator + "\r\n";
    again += quoted(table.header, table.separator);
    for (const CsvRow& row : table.rows) again += quoted(row.fields, table.separator);
    const CsvTable reread = parseCsv(again, "again.csv");
    if (reread.header != table.header || reread.rows.size() != table.rows.size()) __builtin_trap();
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      if (reread.rows[i].fields != table.rows[i].fields) __builtin_trap();
    }
  }
  const std::string name = (sheetFolder() / "fuzz\n#1.csv").string();
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) __builtin_trap();
  }
  const auto source = [&](SheetKind kind) { return sheetFile(name, kind); };
  SheetLayout layout;
  layout.cells.missing = defaultMissingCodes();
  layout.roleColumn = "role";
  layout.singleAsHomozygote = size % 2 == 0;
  layout.cells.round = size % 5 == 0;
  std::vector<SheetSource> sources;
  if (size % 3 == 0) {
    sources = {source(SheetKind::mixed)};
  } else {
    sources = {source(SheetKind::parents), source(SheetKind::offspring)};
  }
  ConvertMessages messages;
  const ConvertedTables converted = convertSheets(
      sources, layout, size % 7 == 0 ? SheetEncoding::windows1252 : SheetEncoding::utf8, messages);
  if (messages.hasFaults()) return 0;
  for (const std::string* output : {&converted.parents, &converted.sons}) {
    const std::string_view t = *output;
    if (!t.starts_with('#') || !t.ends_with('\n')) __builtin_trap();
    const std::size_t firstEnd = t.find('\n');
    if (t.substr(0, firstEnd).find('\r') != std::string_view::npos) __builtin_trap();
    for (std::size_t at = firstEnd + 1; at < t.size();) {
      const std::size_t end = t.find('\n', at);
      const std::string_view line = t.substr(at, end - at);
      // Whole numbers, one blank apart: positive sizes, -99 for missing.
      std::size_t k = 0;
      while (k < line.size()) {
        int value = 0;
        const auto [next, error] =
            std::from_chars(line.data() + k, line.data() + line.size(), value);
        if (error != std::errc() || (value <= 0 && value != -99)) __builtin_trap();
        k = static_cast<std::size_t>(next - line.data());
        if (k < line.size() && line[k++] != ' ') __builtin_trap();
      }
      at = end + 1;
    }
  }
  for (const IdEntry& id : converted.ids) {
    for (const char c : id.name) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') __builtin_trap();
    }
  }
  return 0;
}
