#pragma once

// ids.tsv: the names behind the numbers of parents.PAR and sons.PRO, written by `convert`.
// Header "role\tnumber\tname", then one row per individual; role is mother, father or offspring.
// A row of role locus names the locus of that number (1 for the first), for `loci`.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trio.h"

// The names behind the numbers of parents.PAR and sons.PRO, written by convert.
inline constexpr std::string_view IDS_FILE = "ids.tsv";

// What a row of ids.tsv names. Not Sex (formats/trio.h): offspring and loci are named here too.
enum class Role { mother, father, offspring, locus };

std::string_view roleName(Role role);  // "mother", "father", "offspring", "locus"

struct IdEntry {
  Role role = Role::mother;
  int number = 0;
  std::string name;  // never empty, never holds a tab or a line end
};

class IdNames {
 public:
  IdNames() = default;
  // A role and number given twice keeps its first name (parseIds rejects that case).
  explicit IdNames(const std::vector<IdEntry>& entries);

  // Nullptr when the table has no such individual.
  const std::string* find(Role role, int number) const;

 private:
  std::map<int, std::string> byRole[4];
};

// The names of a trio's offspring and its named parents (0 names none) must all be in `names`:
// InputError "IDS_FILE: has no name for ROLE N" for the first that is not. best writes no table,
// and report no page, that would name some individuals and leave others nameless.
void requireNames(const IdNames& names, const Trio& trio, const std::string& idsFile);

// Throws InputError ("FILE:LINE: what") on a bad header or row, a duplicate role and number, or
// a file that cannot be read.
std::vector<IdEntry> parseIds(std::string_view text, const std::string& fileName);
std::vector<IdEntry> readIds(const std::filesystem::path& path);

// The file's text, header included.
std::string formatIds(const std::vector<IdEntry>& entries);
