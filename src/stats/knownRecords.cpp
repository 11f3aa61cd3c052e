/*
 * Puts the records of a known-parents table on offspring rows, as one parent row index or marker
 * for each side. Three text-to-row maps are built first, for offspring, mothers and fathers, and
 * then the table's rows are walked in order and each cell is looked up in the map of its own
 * column. The first row that cannot be placed ends the walk with a Problem, so a caller gets
 * either the whole result or none of it.
 */
#include "stats/knownRecords.h"

#include <map>
#include <optional>

#include "assign/cohort.h"
#include "formats/ids.h"
#include "model/tables.h"
#include "stats/candidateMask.h"

namespace {

// Numbers or names to rows of one kind: offspring, mothers or fathers.
class Lookup {
 public:
  // Works in two steps, number to row and then text to row. An offspring's number is its position
  // plus 1, a parent's is its id. Mothers fill rows [0, mothers) and fathers the rest, so a
  // father's row indexes all of cohort.parents, not the fathers alone. emplace keeps the first row
  // where a number or name repeats.
  Lookup(const Cohort& cohort, const IdNames* names, Role role) {
    std::map<int, std::uint32_t> rows;
    if (role == Role::offspring) {
      for (std::size_t i = 0; i < cohort.sonCount(); ++i) {
        rows.emplace(static_cast<int>(i) + 1, static_cast<std::uint32_t>(i));
      }
    } else {
      const std::size_t first = role == Role::mother ? 0 : cohort.mothers;
      const std::size_t end = role == Role::mother ? cohort.mothers : cohort.parents.size();
      for (std::size_t p = first; p < end; ++p) {
        rows.emplace(cohort.parents[p].id, static_cast<std::uint32_t>(p));
      }
    }
    // Numbers are matched as text, in the form std::to_string writes: "7" finds number 7, "07"
    // does not.
    if (names == nullptr) {
      for (const auto& [number, row] : rows) byText.emplace(std::to_string(number), row);
      return;
    }
    for (const auto& [number, name] : names->named(role)) {
      const auto it = rows.find(number);
      // A name whose number has no row in this cohort is dropped here, so find reports it like an
      // unknown name.
      if (it != rows.end()) byText.emplace(name, it->second);
    }
  }
  std::optional<std::uint32_t> find(const std::string& text) const {
    const auto it = byText.find(text);
    if (it == byText.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::uint32_t> byText;
};

}  // namespace

std::variant<RecordedParents, Problem> recordedParents(const KnownTable& table,
                                                       const std::string& file,
                                                       const Cohort& cohort, const IdNames* names,
                                                       bool untypedAllowed) {
  if (table.byName && names == nullptr) {
    return Problem{file +
                       ": names individuals as ids.tsv does: give --ids ids.tsv with it, or "
                       "numbers under the header offspring, mother, father",
                   "--known"};
  }
  // A table by numbers is looked up by number even when names were given.
  const IdNames* by = table.byName ? names : nullptr;
  const char* how = table.byName ? "named in ids.tsv" : "numbered so in the tables";
  const Lookup offspring(cohort, by, Role::offspring);
  const Lookup sides[2] = {Lookup(cohort, by, Role::mother), Lookup(cohort, by, Role::father)};
  RecordedParents r;
  r.mothers.assign(cohort.sonCount(), NO_RECORD);
  r.fathers.assign(cohort.sonCount(), NO_RECORD);
  const auto at = [&](const KnownRow& row) { return file + ":" + std::to_string(row.line) + ": "; };
  for (const KnownRow& row : table.rows) {
    const std::optional<std::uint32_t> son = offspring.find(row.offspring);
    if (!son) {
      return Problem{at(row) + "offspring " + row.offspring + " is no offspring " + how + " (" +
                     std::string(SONS_TABLE) + "); correct it, or leave out the row"};
    }
    for (const int side : {0, 1}) {
      const std::string& cell = side == 0 ? row.mother : row.father;
      // An empty cell records nothing and is not counted; the side stays NO_RECORD unless another
      // row sets it.
      if (cell.empty()) continue;
      std::uint32_t record = UNTYPED_RECORD;
      if (const std::optional<std::uint32_t> parent = sides[side].find(cell)) {
        record = *parent;
      } else if (!untypedAllowed) {
        const char* role = side == 0 ? "mother" : "father";
        return Problem{at(row) + role + " " + cell + " is no " + role + " " + how + " (" +
                       std::string(PARENTS_TABLE) + "); correct it, leave the cell empty where " +
                       "none is known, or give --known-unsampled for a " + role + " never typed"};
      }
      (side == 0 ? r.mothers : r.fathers)[*son] = record;
      // Counts filled cells, not offspring: a row with both parents adds 2.
      ++r.records;
      r.untyped += record == UNTYPED_RECORD;
    }
  }
  return r;
}
