#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

// The checks that make the two tables usable together, one predicate per rule, so that a caller
// listing every problem and checkTables, which stops at the first, apply the same rules and name
// them with the same messages.

inline constexpr std::string_view EMPTY_PARENTS = "EMPTY PARENTS FILE\n";
inline constexpr std::string_view EMPTY_SONS = "EMPTY SONS FILE\n";
inline constexpr std::string_view WRONG_SONS_COLUMNS = "WRONG NUMBER OF COLUMNS IN SONS FILE\n";
inline constexpr std::string_view WRONG_PARENTS_COLUMNS =
    "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n";
inline constexpr std::string_view INVALID_IDENTIFIER = "INVALID IDENTIFIER IN PARENTS FILE\n";
inline constexpr std::string_view MOTHERS_FIRST =
    "MOTHERS MUST BE LISTED BEFORE FATHERS IN PARENTS FILE\n";

// What the rows of both tables are measured against, fixed by the first row of each.
struct TableWidths {
  std::size_t sons = 0;          // values in the first sons row: two per locus
  std::size_t identifier = 0;    // the identifier's column in a parents row, right after the loci
  std::size_t parents = 0;       // values every parents row needs: at least the first row's
  std::size_t motherColumn = 0;  // last column of the first parents row: it tells mothers apart
};

// Needs a row in each table.
TableWidths tableWidths(std::span<const int> firstParent, std::span<const int> firstSon);

// An odd first sons row cannot be split into loci.
bool sonsWidthIsEven(const TableWidths& widths);
bool sonsRowIsLongEnough(std::span<const int> son, const TableWidths& widths);
bool parentsRowIsLongEnough(std::span<const int> parent, const TableWidths& widths);
// The reader stores INVALID_ALLELE for a negative value; as an identifier it names no one.
// Needs a row that is long enough.
bool hasValidIdentifier(std::span<const int> parent, const TableWidths& widths);
// A row whose value in `motherColumn` is below MOTHER_ID_LIMIT; a row too short for it is none.
bool isMotherRow(std::span<const int> parent, std::size_t motherColumn);

// The mother count splits the parents rows by position, so a mother row may not follow a father
// row. Fed the rows in order, returns false for every mother row that comes after a father row.
class MotherOrder {
 public:
  bool inOrder(bool mother) {
    const bool ok = !(mother && fatherSeen);
    fatherSeen = fatherSeen || !mother;
    return ok;
  }

 private:
  bool fatherSeen = false;
};

// Stops the run at the first failing check, in this order: empty parents, empty sons, odd first
// sons row, a short sons row, a short parents row, an invalid identifier, a mother after a father.
void checkTables(const std::vector<std::vector<int>>& parents,
                 const std::vector<std::vector<int>>& sons);
