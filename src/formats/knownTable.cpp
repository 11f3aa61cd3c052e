/*
 * Parses and writes a table of recorded parents, one row per offspring. The header line decides
 * whether cells are numbers or names. parseKnownTable checks number cells but keeps them as text,
 * so a row has one shape in both modes and `byName` tells the caller how to read it.
 * formatKnownTable writes the number form from trios.
 */
#include "formats/knownTable.h"

#include <optional>
#include <set>

#include "formats/inputError.h"
#include "formats/textFile.h"

namespace {

constexpr std::string_view NUMBER_HEADER = "offspring\tmother\tfather";
constexpr std::string_view NAME_HEADER = "offspring_name\tmother_name\tfather_name";

}  // namespace

KnownTable parseKnownTable(std::string_view text, const std::string& file) {
  std::vector<std::string_view> lines = splitLines(text);
  for (std::string_view& line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  std::size_t at = 0;
  while (at < lines.size() && !lines[at].empty() && lines[at].front() == '#') ++at;
  // The bounds test comes first, so a text of nothing but comments ends in the error and does not
  // index past the end. A blank line before the header is refused too.
  if (at == lines.size() || (lines[at] != NUMBER_HEADER && lines[at] != NAME_HEADER)) {
    throw InputError(file, at + 1,
                     "expected the header \"offspring<TAB>mother<TAB>father\" (numbers as in the "
                     "tables) or \"offspring_name<TAB>mother_name<TAB>father_name\" (names as in "
                     "ids.tsv)");
  }
  KnownTable table;
  table.byName = lines[at] == NAME_HEADER;
  std::set<std::string_view> seen;
  for (std::size_t i = at + 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.size() != 3) {
      throw InputError(file, i + 1,
                       "expected three tab-separated fields: offspring, mother, father (a side "
                       "left empty where none is recorded)");
    }
    if (fields[0].empty()) throw InputError(file, i + 1, "the offspring is empty");
    if (!table.byName) {
      const char* columns[] = {"offspring", "mother", "father"};
      for (std::size_t c = 0; c < 3; ++c) {
        // An empty cell here is a mother or father without a record; an empty offspring was
        // refused above.
        if (fields[c].empty()) continue;
        const std::optional<int> n = parseWholeInt(fields[c]);
        // `n` is tested before it is read. 0 is refused, as an unrecorded parent is written as an
        // empty cell.
        if (!n || *n < 1) {
          throw InputError(file, i + 1,
                           std::string("the ") + columns[c] + " '" + std::string(fields[c]) +
                               "' is not a whole number from 1; give numbers as in the tables, or "
                               "names under the header offspring_name, mother_name, father_name");
        }
      }
    }
    if (!seen.insert(fields[0]).second) {
      throw InputError(file, i + 1, "a second row for offspring " + std::string(fields[0]));
    }
    table.rows.push_back(
        {std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), i + 1});
  }
  return table;
}

KnownTable readKnownTable(const std::filesystem::path& path) {
  return parseKnownTable(readTextFile(path), path.string());
}

// A parent of 0 becomes an empty cell with its tab kept, since the parser wants three fields:
// offspring 12, mother 3, father 0 gives "12\t3\t". A trio with neither parent gets no row.
std::string formatKnownTable(const std::vector<Trio>& records) {
  std::string text(NUMBER_HEADER);
  text += '\n';
  for (const Trio& t : records) {
    if (t.mother == 0 && t.father == 0) continue;
    text += std::to_string(t.offspring);
    text += '\t';
    if (t.mother != 0) text += std::to_string(t.mother);
    text += '\t';
    if (t.father != 0) text += std::to_string(t.father);
    text += '\n';
  }
  return text;
}
