#include "formats/ids.h"

#include <array>
#include <set>
#include <utility>

#include "formats/inputError.h"
#include "formats/textFile.h"

namespace {

constexpr std::string_view HEADER = "role\tnumber\tname";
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
  for (const IdEntry& e : entries) byRole[slot(e.role)].emplace(e.number, e.name);
}

const std::string* IdNames::find(Role role, int number) const {
  const std::map<int, std::string>& names = byRole[slot(role)];
  const auto it = names.find(number);
  return it == names.end() ? nullptr : &it->second;
}

std::vector<IdEntry> parseIds(std::string_view text, const std::string& file) {
  std::vector<std::string_view> lines = splitLines(text);
  // Accept a table saved again by a spreadsheet with Windows line ends.
  for (std::string_view& line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  if (lines.empty() || lines[0] != HEADER) {
    throw InputError(file, 1, "expected the header \"role<TAB>number<TAB>name\"");
  }
  std::vector<IdEntry> entries;
  std::set<std::pair<Role, int>> seen;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    const std::size_t a = line.find('\t');
    const std::size_t b = a == std::string_view::npos ? a : line.find('\t', a + 1);
    if (b == std::string_view::npos || line.find('\t', b + 1) != std::string_view::npos) {
      throw InputError(file, i + 1, "expected three tab-separated fields: role, number, name");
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
    entry.name = std::string(line.substr(b + 1));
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
  return entries;
}

std::vector<IdEntry> readIds(const std::filesystem::path& path) {
  return parseIds(readTextFile(path), path.string());
}

std::string formatIds(const std::vector<IdEntry>& entries) {
  std::string text(HEADER);
  text += '\n';
  for (const IdEntry& e : entries) {
    text += roleName(e.role);
    text += '\t';
    text += std::to_string(e.number);
    text += '\t';
    text += e.name;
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
