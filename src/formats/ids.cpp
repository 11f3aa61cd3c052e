/*
 * Reads, checks, queries and writes the table that gives names to numbered mothers, fathers,
 * offspring and loci. parseIdsFile turns text into entries and, where recorded, the fingerprints
 * of two tables; readIdsFor compares those with the tables on disk before it builds an IdNames
 * from the entries. IdNames looks names and groups up by role and number, but keeps birth years by
 * name, so rows that share a name share a year. formatIds writes the layout that parseIdsFile
 * accepts.
 */
#include "formats/ids.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "formats/fingerprint.h"
#include "formats/inputError.h"
#include "formats/textFile.h"
#include "model/tables.h"

namespace {

constexpr std::string_view HEADER = "role\tnumber\tname";
constexpr std::string_view TABLES_MARK = "#tables";
constexpr std::string_view GROUP_COLUMN = "group";
constexpr std::string_view SEX_COLUMN = "sex";
constexpr std::string_view BORN_COLUMN = "born";
// The order is part of the format: parseIdsFile walks this list forwards only, so formatIds has to
// append its columns in the same order.
constexpr std::array<std::string_view, 3> OPTIONAL = {GROUP_COLUMN, SEX_COLUMN, BORN_COLUMN};
constexpr std::array<Role, 4> ROLES = {Role::mother, Role::father, Role::offspring, Role::locus};

// Index into the per-role arrays, in enum order: mother 0, father 1, offspring 2, locus 3.
std::size_t slot(Role role) { return static_cast<std::size_t>(role); }

}  // namespace

std::string_view roleName(Role role) {
  switch (role) {
    case Role::mother:
      return "mother";
    case Role::father:
      return "father";
    case Role::locus:
      return "locus";
    case Role::offspring:
      break;
  }
  return "offspring";
}

// emplace leaves an existing key alone, so the first row wins for a number's name and for a name's
// birth year. Empty groups and unknown years are not stored; their absence from the maps is what
// later lookups report as none.
IdNames::IdNames(const std::vector<IdEntry>& entries) {
  for (const IdEntry& e : entries) {
    byRole[slot(e.role)].emplace(e.number, e.name);
    if (!e.group.empty()) {
      groups[slot(e.role)].emplace(e.number, e.group);
      anyGroup = true;
    }
    // The role test also guards the index, here and in unsexed(): an offspring would be slot 2 of
    // a two-element array.
    if (e.sex == "U" && (e.role == Role::mother || e.role == Role::father)) {
      unsexedRows[slot(e.role)].emplace(e.number, 1);
      anyUnsexed = true;
    }
    if (e.born) years.emplace(e.name, *e.born);
  }
}

// Collects the names of all adults and offspring, then matches the pairs against them. Locus names
// are left out, so a pair that names only a locus comes back as unused. Years are assigned, not
// emplaced: of two pairs with one name the last wins.
std::vector<std::size_t> IdNames::setBorn(const std::vector<std::pair<std::string, int>>& byName) {
  std::set<std::string_view> named;
  for (const Role role : {Role::mother, Role::father, Role::offspring}) {
    for (const auto& [number, name] : byRole[slot(role)]) named.insert(name);
  }
  std::vector<std::size_t> unused;
  for (std::size_t j = 0; j < byName.size(); ++j) {
    if (named.count(byName[j].first) == 0) {
      unused.push_back(j);
    } else {
      years[byName[j].first] = byName[j].second;
    }
  }
  return unused;
}

bool IdNames::unsexed(Role role, int number) const {
  return (role == Role::mother || role == Role::father) &&
         unsexedRows[slot(role)].count(number) != 0;
}

std::optional<int> IdNames::born(Role role, int number) const {
  const std::string* name = find(role, number);
  if (name == nullptr) return std::nullopt;
  const auto it = years.find(*name);
  return it == years.end() ? std::nullopt : std::optional<int>(it->second);
}

bool IdNames::sameIndividual(Role a, int aNumber, Role b, int bNumber) const {
  const std::string* first = find(a, aNumber);
  const std::string* second = find(b, bNumber);
  return first != nullptr && second != nullptr && *first == *second;
}

// Indexes the pairs by name, then walks the individuals and marks each pair that matched; the
// unmarked ones are returned in input order. emplace keeps the first pair of a name, unlike
// setBorn, where the last wins.
std::vector<std::size_t> IdNames::setGroups(
    const std::vector<std::pair<std::string, std::string>>& byName) {
  std::map<std::string_view, std::size_t> at;
  for (std::size_t j = 0; j < byName.size(); ++j) at.emplace(byName[j].first, j);
  std::vector<bool> used(byName.size(), false);
  for (const Role role : {Role::mother, Role::father, Role::offspring}) {
    for (const auto& [number, name] : byRole[slot(role)]) {
      const auto it = at.find(name);
      if (it == at.end()) continue;
      used[it->second] = true;
      groups[slot(role)][number] = byName[it->second].second;
      anyGroup = true;
    }
  }
  std::vector<std::size_t> unused;
  for (std::size_t j = 0; j < used.size(); ++j) {
    if (!used[j]) unused.push_back(j);
  }
  return unused;
}

const std::string& IdNames::group(Role role, int number) const {
  // Static, because the function returns a reference and needs an empty string that outlives the
  // call.
  static const std::string NONE;
  const std::map<int, std::string>& of = groups[slot(role)];
  const auto it = of.find(number);
  return it == of.end() ? NONE : it->second;
}

const std::map<int, std::string>& IdNames::named(Role role) const { return byRole[slot(role)]; }

// The pointer leads into byRole, which setBorn and setGroups leave untouched, so it holds as long
// as this object is neither destroyed nor assigned to.
const std::string* IdNames::find(Role role, int number) const {
  const std::map<int, std::string>& names = byRole[slot(role)];
  const auto it = names.find(number);
  return it == names.end() ? nullptr : &it->second;
}

namespace {

// Field `n` of the line, from 0. A missing field and an empty one both come back empty: for
// "a\tb", field 1 is "b" and field 2 is empty. With no further tab, find returns npos and substr
// runs to the end.
std::string_view field(std::string_view line, std::size_t n) {
  for (; n > 0; --n) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

// Fields 0, 1 and 3 must match fixed words, and 2 and 4 must hold something; the form of the
// fingerprints is not checked here. The result copies them, so it does not depend on `line`.
IdsTables tablesLine(std::string_view line, const std::string& file, std::size_t number) {
  const bool shaped = field(line, 0) == TABLES_MARK && field(line, 1) == PARENTS_TABLE &&
                      field(line, 3) == SONS_TABLE && !field(line, 2).empty() &&
                      !field(line, 4).empty() && field(line, 5).empty();
  if (!shaped) {
    throw InputError(file, number,
                     "expected \"#tables<TAB>parents.PAR<TAB>FINGERPRINT<TAB>sons.PRO<TAB>"
                     "FINGERPRINT\" as convert writes it; delete the line to read the names "
                     "unchecked");
  }
  return {std::string(field(line, 2)), std::string(field(line, 4))};
}

}  // namespace

IdsFile parseIdsFile(std::string_view text, const std::string& file) {
  std::vector<std::string_view> lines = splitLines(text);
  // Accept a table saved again by a spreadsheet with Windows line ends.
  for (std::string_view& line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  IdsFile ids;
  std::size_t head = 0;
  // Stops at the first line without a leading #, which must be the header. A line is parsed as the
  // tables line when its whole first field is the mark; if there are several, the last one stands.
  for (; head < lines.size() && lines[head].starts_with('#'); ++head) {
    if (field(lines[head], 0) == TABLES_MARK) ids.tables = tablesLine(lines[head], file, head + 1);
  }
  // The optional columns, each at most once and in the order formatIds writes them.
  std::vector<std::string_view> extra;
  bool header = head < lines.size() && lines[head].starts_with(HEADER);
  if (header) {
    std::string_view rest = lines[head].substr(HEADER.size());
    std::size_t next = 0;  // the first of OPTIONAL that may still come
    // Each turn takes one tab and one column name, and `next` never moves back. "\tsex\tborn"
    // passes: sex is found at 1, born at 2. "\tborn\tgroup" fails, because born leaves `next` at
    // 3, past the end; a repeated column fails likewise.
    while (header && !rest.empty()) {
      header = rest.front() == '\t';
      rest.remove_prefix(1);
      const std::string_view name = rest.substr(0, rest.find('\t'));
      rest.remove_prefix(name.size());
      while (next < OPTIONAL.size() && OPTIONAL[next] != name) ++next;
      header = header && next < OPTIONAL.size();
      ++next;
      extra.push_back(name);
    }
  }
  if (!header) {
    // The optional columns are left out of the words: a hand-made table seldom needs them.
    throw InputError(file, head + 1, "expected the header \"role<TAB>number<TAB>name\"");
  }
  std::vector<IdEntry>& entries = ids.entries;
  std::set<std::pair<Role, int>> seen;
  std::map<std::string, int, std::less<>> years;
  for (std::size_t i = head + 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    std::vector<std::string_view> cells;
    // Keeps empty cells, including one after a trailing tab, so the count below tells an empty
    // last column from a missing one.
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      cells.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    if (cells.size() != 3 + extra.size()) {
      std::string names = "role, number, name";
      for (const std::string_view e : extra) names += ", " + std::string(e);
      // Indexed by the number of optional columns, 0 to 3, which the header check guarantees by
      // letting each appear at most once.
      constexpr std::array<std::string_view, 4> COUNTS = {"three", "four", "five", "six"};
      throw InputError(
          file, i + 1,
          "expected " + std::string(COUNTS[extra.size()]) + " tab-separated fields: " + names);
    }
    IdEntry entry;
    const std::string_view role = cells[0];
    bool known = false;
    for (Role r : ROLES) {
      if (role == roleName(r)) {
        entry.role = r;
        known = true;
      }
    }
    if (!known) {
      throw InputError(
          file, i + 1,
          "the role must be mother, father, offspring or locus, not \"" + std::string(role) + "\"");
    }
    const std::optional<int> number = parseWholeInt(cells[1]);
    if (!number) throw InputError(file, i + 1, "the number is not a whole number");
    entry.number = *number;
    entry.name = std::string(cells[2]);
    for (std::size_t k = 0; k < extra.size(); ++k) {
      const std::string_view cell = cells[3 + k];
      if (extra[k] == GROUP_COLUMN) entry.group = std::string(cell);
      if (extra[k] == SEX_COLUMN) {
        if (!cell.empty() && cell != "F" && cell != "M" && cell != "U") {
          throw InputError(file, i + 1,
                           "the sex must be F, M, U or empty, not \"" + std::string(cell) + "\"");
        }
        entry.sex = std::string(cell);
      }
      if (extra[k] == BORN_COLUMN && !cell.empty()) {
        entry.born = parseWholeInt(cell);
        if (!entry.born) {
          throw InputError(file, i + 1,
                           "the birth year \"" + std::string(cell) + "\" is not a whole number");
        }
      }
    }
    if (entry.name.empty()) throw InputError(file, i + 1, "the name is empty");
    // Only the last CR of a line is its CR LF end; one left inside would not read back the same.
    if (entry.name.find('\r') != std::string::npos) {
      throw InputError(file, i + 1, "the name holds a carriage return");
    }
    // Role and number form the key together, so mother 5 and father 5 can both appear.
    if (!seen.emplace(entry.role, entry.number).second) {
      throw InputError(file, i + 1,
                       "a second " + std::string(role) + " " + std::to_string(entry.number));
    }
    // Compares years across roles: "A" as a mother born in 1990 and as an offspring born in 1990
    // passes, while 1991 in the second row throws. A row without a year contradicts nothing.
    if (entry.born) {
      const auto [it, added] = years.emplace(entry.name, *entry.born);
      if (!added && it->second != *entry.born) {
        throw InputError(file, i + 1,
                         entry.name + " is born in " + std::to_string(*entry.born) +
                             " here and in " + std::to_string(it->second) +
                             " above; one individual has one birth year");
      }
    }
    entries.push_back(std::move(entry));
  }
  return ids;
}

std::vector<IdEntry> parseIds(std::string_view text, const std::string& file) {
  return parseIdsFile(text, file).entries;
}

std::vector<IdEntry> readIds(const std::filesystem::path& path) {
  return parseIds(readTextFile(path), path.string());
}

IdNames readIdsFor(const std::filesystem::path& ids, const std::filesystem::path& parents,
                   const std::filesystem::path& sons, std::string& warning) {
  warning.clear();
  const IdsFile file = parseIdsFile(readTextFile(ids), ids.string());
  if (!file.tables) {
    warning = ids.string() +
              ": records no fingerprint of the tables (made by hand?), so its names "
              "are not checked against " +
              parents.string() + " and " + sons.string() +
              "; convert writes ids.tsv with the fingerprints";
    return IdNames(file.entries);
  }
  // Parents are checked before sons. A parents table that cannot be read ends the check at once,
  // with sons never compared; a mismatch in the parents table throws even if sons cannot be read.
  for (const auto& [table, recorded] :
       {std::pair{&parents, &file.tables->parents}, std::pair{&sons, &file.tables->sons}}) {
    const std::optional<std::string> actual = fileFingerprint(*table);
    if (!actual) {
      warning = ids.string() +
                ": its names are not checked against the tables: " + table->string() +
                " cannot be read";
      return IdNames(file.entries);
    }
    if (*actual != *recorded) {
      throw InputError(ids.string(), "was written with other tables: " + table->string() +
                                         " has fingerprint " + *actual + ", it records " +
                                         *recorded + "; use the ids.tsv that convert wrote with " +
                                         parents.string() + " and " + sons.string() +
                                         ", or convert the sheets again");
    }
  }
  return IdNames(file.entries);
}

// An optional column is written when at least one entry has a value for it. Each row then gets its
// cell, empty where the entry has none, because parseIdsFile wants as many fields as the header
// has. Values go out unescaped, so they must hold no tab or line end.
std::string formatIds(const std::vector<IdEntry>& entries, const IdsTables* tables) {
  std::string text;
  if (tables != nullptr) {
    text += std::string(TABLES_MARK) + '\t' + std::string(PARENTS_TABLE) + '\t' + tables->parents +
            '\t' + std::string(SONS_TABLE) + '\t' + tables->sons + '\n';
  }
  text += HEADER;
  const bool grouped = std::any_of(entries.begin(), entries.end(),
                                   [](const IdEntry& e) { return !e.group.empty(); });
  const bool sexed =
      std::any_of(entries.begin(), entries.end(), [](const IdEntry& e) { return !e.sex.empty(); });
  const bool born = std::any_of(entries.begin(), entries.end(),
                                [](const IdEntry& e) { return e.born.has_value(); });
  if (grouped) text += '\t' + std::string(GROUP_COLUMN);
  if (sexed) text += '\t' + std::string(SEX_COLUMN);
  if (born) text += '\t' + std::string(BORN_COLUMN);
  text += '\n';
  for (const IdEntry& e : entries) {
    text += roleName(e.role);
    text += '\t';
    text += std::to_string(e.number);
    text += '\t';
    text += e.name;
    if (grouped) text += '\t' + e.group;
    if (sexed) text += '\t' + e.sex;
    if (born) {
      text += '\t';
      if (e.born) text += std::to_string(*e.born);
    }
    text += '\n';
  }
  return text;
}

// Checks offspring, then mother, then father, and throws at the first gap. A 0 is passed over for
// the offspring as well.
void requireNames(const IdNames& names, const Trio& trio, const std::string& idsFile) {
  for (const auto& [role, number] :
       {std::pair{Role::offspring, trio.offspring}, std::pair{Role::mother, trio.mother},
        std::pair{Role::father, trio.father}}) {
    if (number != 0 && names.find(role, number) == nullptr) {
      throw InputError(
          idsFile, "has no name for " + std::string(roleName(role)) + " " + std::to_string(number));
    }
  }
}
