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
constexpr std::array<Role, 4> ROLES = {Role::mother, Role::father, Role::offspring, Role::locus};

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

IdNames::IdNames(const std::vector<IdEntry>& entries) {
  for (const IdEntry& e : entries) {
    byRole[slot(e.role)].emplace(e.number, e.name);
    if (!e.group.empty()) {
      groups[slot(e.role)].emplace(e.number, e.group);
      anyGroup = true;
    }
  }
}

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
  static const std::string NONE;
  const std::map<int, std::string>& of = groups[slot(role)];
  const auto it = of.find(number);
  return it == of.end() ? NONE : it->second;
}

const std::map<int, std::string>& IdNames::named(Role role) const { return byRole[slot(role)]; }

const std::string* IdNames::find(Role role, int number) const {
  const std::map<int, std::string>& names = byRole[slot(role)];
  const auto it = names.find(number);
  return it == names.end() ? nullptr : &it->second;
}

namespace {

std::string_view field(std::string_view line, std::size_t n) {
  for (; n > 0; --n) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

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
  for (; head < lines.size() && lines[head].starts_with('#'); ++head) {
    if (field(lines[head], 0) == TABLES_MARK) ids.tables = tablesLine(lines[head], file, head + 1);
  }
  const bool grouped =
      head < lines.size() && lines[head] == std::string(HEADER) + '\t' + std::string(GROUP_COLUMN);
  if (head == lines.size() || (lines[head] != HEADER && !grouped)) {
    throw InputError(file, head + 1, "expected the header \"role<TAB>number<TAB>name\"");
  }
  std::vector<IdEntry>& entries = ids.entries;
  std::set<std::pair<Role, int>> seen;
  for (std::size_t i = head + 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    const std::size_t a = line.find('\t');
    const std::size_t b = a == std::string_view::npos ? a : line.find('\t', a + 1);
    const std::size_t c = b == std::string_view::npos ? b : line.find('\t', b + 1);
    if (b == std::string_view::npos || (c != std::string_view::npos) != grouped ||
        (grouped && line.find('\t', c + 1) != std::string_view::npos)) {
      throw InputError(file, i + 1,
                       grouped ? "expected four tab-separated fields: role, number, name, group"
                               : "expected three tab-separated fields: role, number, name");
    }
    IdEntry entry;
    const std::string_view role = line.substr(0, a);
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
    const std::optional<int> number = parseWholeInt(line.substr(a + 1, b - a - 1));
    if (!number) throw InputError(file, i + 1, "the number is not a whole number");
    entry.number = *number;
    entry.name = std::string(line.substr(b + 1, c == std::string_view::npos ? c : c - b - 1));
    if (grouped) entry.group = std::string(line.substr(c + 1));
    if (entry.name.empty()) throw InputError(file, i + 1, "the name is empty");
    // Only the last CR of a line is its CR LF end; one left inside would not read back the same.
    if (entry.name.find('\r') != std::string::npos) {
      throw InputError(file, i + 1, "the name holds a carriage return");
    }
    if (!seen.emplace(entry.role, entry.number).second) {
      throw InputError(file, i + 1,
                       "a second " + std::string(role) + " " + std::to_string(entry.number));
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

std::string formatIds(const std::vector<IdEntry>& entries, const IdsTables* tables) {
  std::string text;
  if (tables != nullptr) {
    text += std::string(TABLES_MARK) + '\t' + std::string(PARENTS_TABLE) + '\t' + tables->parents +
            '\t' + std::string(SONS_TABLE) + '\t' + tables->sons + '\n';
  }
  text += HEADER;
  const bool grouped = std::any_of(entries.begin(), entries.end(),
                                   [](const IdEntry& e) { return !e.group.empty(); });
  if (grouped) text += '\t' + std::string(GROUP_COLUMN);
  text += '\n';
  for (const IdEntry& e : entries) {
    text += roleName(e.role);
    text += '\t';
    text += std::to_string(e.number);
    text += '\t';
    text += e.name;
    if (grouped) text += '\t' + e.group;
    text += '\n';
  }
  return text;
}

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
