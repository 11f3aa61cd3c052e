#pragma once

// ids.tsv: the names behind the numbers of parents.PAR and sons.PRO, written by `convert`.
// Header "role\tnumber\tname", then one row per individual; role is mother, father or offspring.
// A row of role locus names the locus of that number (1 for the first), for `loci`.
// Above the header, convert writes the tables' fingerprints (formats/fingerprint.h) on one line:
// "#tables\tparents.PAR\tFINGERPRINT\tsons.PRO\tFINGERPRINT"; other lines there starting with #
// are comments.
// Optional columns after the name, in this order when present: group, an individual's groups (a
// site, a year: "a;b", or "*" or empty for any), which best matches offspring and candidates by;
// sex, F, M or U, where U marks an adult of unknown sex written both as a mother and as a father
// under one name; born, a birth year (empty when unknown). One name in several rows (a mother and
// a father, a parent and an offspring) is one individual, and its birth year is one.

#include <filesystem>
#include <map>
#include <optional>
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
  std::string name;        // never empty, never holds a tab or a line end
  std::string group = {};  // empty: none given
  std::string sex = {};    // "F", "M" or "U"; empty: none given
  std::optional<int> born = {};
};

class IdNames {
 public:
  IdNames() = default;
  // A role and number given twice keeps its first name (parseIds rejects that case).
  explicit IdNames(const std::vector<IdEntry>& entries);

  // Nullptr when the table has no such individual.
  const std::string* find(Role role, int number) const;
  // Every individual of `role`, by number.
  const std::map<int, std::string>& named(Role role) const;
  // The group column's cell, empty when none.
  const std::string& group(Role role, int number) const;
  bool hasGroups() const { return anyGroup; }
  // An adult of unknown sex, a candidate on both sides.
  bool unsexed(Role role, int number) const;
  bool hasUnsexed() const { return anyUnsexed; }
  // The birth year, none when unknown.
  std::optional<int> born(Role role, int number) const;
  bool hasBorn() const { return !years.empty(); }
  // Gives every individual named in `byName` (name, year) that birth year in place of its own;
  // returns the indices of the pairs whose name names nobody.
  std::vector<std::size_t> setBorn(const std::vector<std::pair<std::string, int>>& byName);
  // Two rows of one name are one individual.
  bool sameIndividual(Role a, int aNumber, Role b, int bNumber) const;
  // Gives every individual (not a locus) named in `byName` (name, group) that group in place of
  // its own; returns the indices of the pairs whose name names nobody.
  std::vector<std::size_t> setGroups(
      const std::vector<std::pair<std::string, std::string>>& byName);

 private:
  std::map<int, std::string> byRole[4];
  std::map<int, std::string> groups[4];
  bool anyGroup = false;
  std::map<int, char> unsexedRows[2];  // mothers, fathers
  bool anyUnsexed = false;
  std::map<std::string, int, std::less<>> years;  // by name
};

// The names of a trio's offspring and its named parents (0 names none) must all be in `names`:
// InputError "IDS_FILE: has no name for ROLE N" for the first that is not. best writes no table,
// and report no page, that would name some individuals and leave others nameless.
void requireNames(const IdNames& names, const Trio& trio, const std::string& idsFile);

// The fingerprints of the two tables an ids.tsv was written with.
struct IdsTables {
  std::string parents;
  std::string sons;
};

struct IdsFile {
  std::vector<IdEntry> entries;
  std::optional<IdsTables> tables;  // absent from an ids.tsv made by hand
};

// Throws InputError ("FILE:LINE: what") on a bad header, tables line or row, a duplicate role and
// number, one name given two birth years, or a file that cannot be read.
IdsFile parseIdsFile(std::string_view text, const std::string& fileName);
std::vector<IdEntry> parseIds(std::string_view text, const std::string& fileName);
std::vector<IdEntry> readIds(const std::filesystem::path& path);

// ids.tsv read for the tables at `parents` and `sons`, which hold the same individuals under the
// same numbers only if their bytes are the ones convert wrote: InputError naming ids.tsv and the
// table whose fingerprint differs. An ids.tsv that records none, or whose tables cannot be read,
// is read unchecked, and `warning` says so; otherwise `warning` is left empty.
IdNames readIdsFor(const std::filesystem::path& ids, const std::filesystem::path& parents,
                   const std::filesystem::path& sons, std::string& warning);

// The file's text, header included, and the tables line when `tables` is given.
std::string formatIds(const std::vector<IdEntry>& entries, const IdsTables* tables = nullptr);
