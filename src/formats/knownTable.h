#pragma once

// known.tsv: the parents a pedigree records for some offspring (a seed's mother plant, a clutch's
// female), which best --known weighs. Header "offspring<TAB>mother<TAB>father", then one row per
// offspring with a record: numbers as in sons.PRO and parents.PAR, a side left empty where no
// parent is recorded. A table made by hand may name them instead, as ids.tsv does, under the
// header "offspring_name<TAB>mother_name<TAB>father_name". Lines starting with # are comments.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trio.h"

inline constexpr std::string_view KNOWN_FILE = "known.tsv";

struct KnownRow {
  std::string offspring;  // never empty
  std::string mother;     // empty: none recorded
  std::string father;
  std::size_t line = 0;  // from 1
};

struct KnownTable {
  bool byName = false;  // the name header: the cells are names of ids.tsv, not numbers
  std::vector<KnownRow> rows;
};

// Throws InputError ("FILE:LINE: what") on a bad header or row: not three fields, an empty
// offspring, a number column's cell that is no whole number from 1, an offspring given twice.
KnownTable parseKnownTable(std::string_view text, const std::string& fileName);
KnownTable readKnownTable(const std::filesystem::path& path);

// The file's text by numbers, a record per trio whose mother or father is not 0, in order.
std::string formatKnownTable(const std::vector<Trio>& records);
