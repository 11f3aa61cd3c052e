#include "tools/convert/genotypeSheet.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "formats/inputError.h"
#include "input/data.h"

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isMissing(std::string_view cell, const std::vector<std::string>& codes) {
  if (cell.empty()) return true;
  const std::string text = lower(cell);
  return std::any_of(codes.begin(), codes.end(),
                     [&](const std::string& code) { return lower(code) == text; });
}

// A positive whole number that fits an int: digits only.
std::optional<int> alleleValue(std::string_view cell) {
  int value = 0;
  const char* end = cell.data() + cell.size();
  const auto [at, error] = std::from_chars(cell.data(), end, value);
  if (cell.empty() || cell.front() == '-' || error != std::errc() || at != end || value <= 0) {
    return std::nullopt;
  }
  return value;
}

// The two halves of a one-column locus: "150/154" or "150 154"; false for anything else.
bool splitPair(std::string_view cell, std::string_view& a, std::string_view& b) {
  std::size_t cut = cell.find('/');
  if (cut == std::string_view::npos) cut = cell.find_first_of(" \t");
  if (cut == std::string_view::npos) return false;
  a = trim(cell.substr(0, cut));
  b = trim(cell.substr(cut + 1));
  return b.find_first_of("/ \t") == std::string_view::npos;
}

// A column holds both alleles when any of its cells, not a missing code, has two parts.
bool holdsPairs(const CsvTable& table, std::size_t column, const std::vector<std::string>& codes) {
  for (const CsvRow& row : table.rows) {
    const std::string_view cell = trim(row.fields[column]);
    std::string_view a;
    std::string_view b;
    if (!isMissing(cell, codes) && splitPair(cell, a, b)) return true;
  }
  return false;
}

// A column missing in every row shows neither layout, so it cannot be told apart from half of
// a pair; taken as one, it would pair with its neighbour and misname the loci after it.
bool emptyInEveryRow(const CsvTable& table, std::size_t column,
                     const std::vector<std::string>& codes) {
  return std::all_of(table.rows.begin(), table.rows.end(),
                     [&](const CsvRow& row) { return isMissing(trim(row.fields[column]), codes); });
}

std::optional<std::size_t> findColumn(const std::vector<std::string>& header, std::string_view name,
                                      bool anyCase) {
  for (std::size_t k = 0; k < header.size(); ++k) {
    const std::string_view h = trim(header[k]);
    if (h == name || (anyCase && lower(h) == lower(name))) return k;
  }
  return std::nullopt;
}

std::string where(const std::string& file, std::size_t line, std::size_t column) {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column + 1) + ": ";
}

std::optional<Sex> sexOf(std::string_view cell) {
  const std::string text = lower(cell);
  if (text == "f" || text == "female" || text == "1") return Sex::mother;
  if (text == "m" || text == "male" || text == "2") return Sex::father;
  return std::nullopt;
}

}  // namespace

std::vector<std::string> defaultMissingCodes() { return {"NA", "?", "0", "-9", "-99"}; }

std::string pairedLocusName(const std::string& first, const std::string& second) {
  const std::string_view a = trim(first);
  const std::string_view b = trim(second);
  if (b.empty() || a == b) return std::string(a);
  std::size_t common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
  // Suffixes such as "_1"/"_2", ".a"/".b" or "A"/"B" tell the two alleles apart.
  constexpr std::size_t SUFFIX = 2;
  if (common == 0 || a.size() - common > SUFFIX || b.size() - common > SUFFIX) {
    return std::string(a);
  }
  std::string_view name = a.substr(0, common);
  while (name.size() > 1 && std::string_view("_.- ").find(name.back()) != std::string_view::npos) {
    name.remove_suffix(1);
  }
  return std::string(name);
}

GenotypeSheet readGenotypeSheet(const CsvTable& table, const std::string& file,
                                const SheetLayout& layout, std::vector<std::string>& problems) {
  GenotypeSheet sheet;
  sheet.file = file;
  sheet.header = table.header;
  // Without rows no column shows how it holds its alleles.
  if (table.rows.empty()) throw InputError(file, "no rows below the header");
  std::size_t idColumn = 0;
  if (!layout.idColumn.empty()) {
    const std::optional<std::size_t> found = findColumn(table.header, layout.idColumn, true);
    if (!found)
      throw InputError(
          file, 1, 1,
          "no column named \"" + layout.idColumn + "\"; name the identifier column with --id");
    idColumn = *found;
  }
  const std::optional<std::size_t> sexColumn = findColumn(table.header, layout.sexColumn, true);
  if (layout.sexRequired && !sexColumn) {
    throw InputError(file, 1, 1,
                     "no column named \"" + layout.sexColumn +
                         "\"; parents need a sex column (F or M), named with --sex");
  }

  // Loci: every other column, one that holds pairs on its own, the others two by two.
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  const auto isLocusColumn = [&](std::size_t k) { return k != idColumn && k != sexColumn; };
  // A column with no allele in any row shows neither layout; it takes the one the sheet's typed
  // columns show, and when they show two columns a locus, pairs only with an empty neighbour.
  bool twoColumnLoci = false;
  for (std::size_t k = 0; k < table.header.size(); ++k) {
    twoColumnLoci =
        twoColumnLoci || (isLocusColumn(k) && !emptyInEveryRow(table, k, layout.missing) &&
                          !holdsPairs(table, k, layout.missing));
  }
  std::size_t pending = NONE;  // an allele column waiting for its partner
  for (std::size_t k = 0; k < table.header.size(); ++k) {
    if (!isLocusColumn(k)) continue;
    if (emptyInEveryRow(table, k, layout.missing)) {
      std::size_t next = k + 1;
      while (next < table.header.size() && !isLocusColumn(next)) ++next;
      if (pending == NONE && !twoColumnLoci) {
        sheet.loci.push_back({std::string(trim(table.header[k])), k, k});
        continue;
      }
      if (pending == NONE && next < table.header.size() &&
          emptyInEveryRow(table, next, layout.missing)) {
        sheet.loci.push_back({pairedLocusName(table.header[k], table.header[next]), k, next});
        k = next;
        continue;
      }
      throw InputError(file, 1, k + 1,
                       "column \"" + std::string(trim(table.header[k])) +
                           "\" is empty in every row; fill in its alleles, or leave the locus "
                           "out of both files");
    }
    if (pending == NONE && holdsPairs(table, k, layout.missing)) {
      sheet.loci.push_back({std::string(trim(table.header[k])), k, k});
    } else if (pending != NONE) {
      sheet.loci.push_back({pairedLocusName(table.header[pending], table.header[k]), pending, k});
      pending = NONE;
    } else {
      pending = k;
    }
  }
  if (pending != NONE) {
    throw InputError(file, 1, pending + 1,
                     "column \"" + std::string(trim(table.header[pending])) +
                         "\" has no partner; give each locus two allele columns, or one column "
                         "holding both alleles as 150/154");
  }
  if (sheet.loci.empty()) throw InputError(file, 1, 1, "no locus columns");
  for (std::size_t i = 0; i < sheet.loci.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (sheet.loci[i].name == sheet.loci[j].name) {
        throw InputError(
            file, 1, sheet.loci[i].first + 1,
            "a second locus named \"" + sheet.loci[i].name + "\"; give each locus its own name");
      }
    }
  }

  std::map<std::string, std::size_t> seen;  // name -> line
  for (const CsvRow& row : table.rows) {
    SheetIndividual ind;
    ind.line = row.line;
    ind.name = std::string(trim(row.fields[idColumn]));
    if (ind.name.empty()) {
      problems.push_back(where(file, row.line, idColumn) + "no identifier; give every row a name");
    } else if (ind.name.find_first_of("\t\r\n") != std::string::npos) {
      problems.push_back(where(file, row.line, idColumn) +
                         "the identifier holds a tab or a line end; remove it");
    } else if (const auto [it, added] = seen.emplace(ind.name, row.line); !added) {
      problems.push_back(where(file, row.line, idColumn) + "\"" + ind.name +
                         "\" is already the name on line " + std::to_string(it->second) +
                         "; give every individual its own name");
    }
    if (sexColumn) {
      const std::string_view cell = trim(row.fields[*sexColumn]);
      ind.sex = sexOf(cell);
      if (!ind.sex && layout.sexRequired) {
        problems.push_back(where(file, row.line, *sexColumn) + "unknown sex \"" +
                           std::string(cell) +
                           "\"; use F or M (also female/male, 1 mother/2 father)");
      }
    }
    const auto allele = [&](std::string_view cell, std::size_t column) {
      cell = trim(cell);
      if (isMissing(cell, layout.missing)) return MISSING_VALUE;
      const std::optional<int> value = alleleValue(cell);
      if (value) return *value;
      problems.push_back(where(file, row.line, column) + "allele \"" + std::string(cell) +
                         "\" is not a positive whole number; write it as one, or as a missing "
                         "code (empty, NA)");
      return MISSING_VALUE;
    };
    for (const SheetLocus& locus : sheet.loci) {
      const std::string_view cell = trim(row.fields[locus.first]);
      if (locus.first != locus.second) {
        ind.alleles.push_back(allele(cell, locus.first));
        ind.alleles.push_back(allele(row.fields[locus.second], locus.second));
        continue;
      }
      std::string_view a;
      std::string_view b;
      if (isMissing(cell, layout.missing)) {
        ind.alleles.insert(ind.alleles.end(), {MISSING_VALUE, MISSING_VALUE});
      } else if (splitPair(cell, a, b)) {
        ind.alleles.push_back(allele(a, locus.first));
        ind.alleles.push_back(allele(b, locus.first));
      } else {
        problems.push_back(where(file, row.line, locus.first) + "\"" + std::string(cell) +
                           "\" is not two alleles; write both, as 150/154");
        ind.alleles.insert(ind.alleles.end(), {MISSING_VALUE, MISSING_VALUE});
      }
    }
    sheet.individuals.push_back(std::move(ind));
  }
  return sheet;
}
