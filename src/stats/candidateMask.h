#pragma once

// Which candidates an offspring may take, for designs that rule some out before any genotype is
// read: parents and offspring in groups (a site, a year, a tank), an offspring matching only the
// candidates of its own groups; adults of unknown sex, each a mother row and a father row that
// are one individual; several generations, where no individual is its own parent and a
// candidate must be born minAge years before the offspring. The search
// (stats/explanationSearch.h) honours it in one place, both in its pruned walk and in the
// exhaustive reference, and counts only the candidates it allows in each offspring's prior. A
// recorded parent (best --known) rules no one out: it only weighs on the prior of its side
// (stats/knownParent.h), honoured in the same place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/problem.h"

inline constexpr std::uint32_t NO_ROW = 0xffffffffU;

struct CandidateMask {
  // By parent row and by offspring: a bit per group, every bit for "any". Empty: no groups.
  std::vector<std::uint64_t> parentGroups;
  std::vector<std::uint64_t> sonGroups;
  std::vector<std::string> groupNames;  // bit j is groupNames[j]
  // By offspring, with best --known: the recorded mother and father, each a parent row,
  // NO_RECORD or UNTYPED_RECORD. Empty: no records.
  std::vector<std::uint32_t> knownMothers;
  std::vector<std::uint32_t> knownFathers;
  // By parent row: the row of the same adult on the other side (one of unknown sex is a mother
  // and a father), else NO_ROW. Empty: none.
  std::vector<std::uint32_t> otherSide;
  bool selfing = false;  // one adult may be both parents of an offspring
  // By offspring: the parent rows that are the offspring itself (several generations), NO_ROW
  // for none. Empty: none.
  std::vector<std::array<std::uint32_t, 2>> sonAsParent;
  // Birth years by parent row and by offspring, NO_YEAR when unknown; a candidate born less than
  // minAge years before the offspring is left out. Empty: none.
  std::vector<int> parentBorn;
  std::vector<int> sonBorn;
  int minAge = 1;

  static constexpr int NO_YEAR = std::numeric_limits<int>::min();

  bool allows(std::size_t son, std::size_t parent) const {
    if (!parentGroups.empty() && (sonGroups[son] & parentGroups[parent]) == 0) return false;
    if (!sonAsParent.empty() && (sonAsParent[son][0] == parent || sonAsParent[son][1] == parent)) {
      return false;
    }
    if (!parentBorn.empty() && parentBorn[parent] != NO_YEAR && sonBorn[son] != NO_YEAR &&
        static_cast<long>(sonBorn[son]) - parentBorn[parent] < minAge) {
      return false;
    }
    return true;
  }

  // A pair of a mother row and a father row. One adult as both parents only with selfing; two
  // adults of unknown sex in one order only (the lower mother row as the mother), since either
  // order explains the offspring alike.
  bool allowsPair(std::size_t mother, std::size_t father) const {
    if (otherSide.empty() || otherSide[father] == NO_ROW) return true;
    if (otherSide[father] == mother) return selfing;
    return otherSide[mother] == NO_ROW || mother < otherSide[father];
  }
  bool restrictsPairs() const { return !otherSide.empty(); }
};

inline constexpr std::size_t MAX_GROUPS = 64;
// A side with no record, and one whose recorded parent was never typed (best --known-unsampled).
inline constexpr std::uint32_t NO_RECORD = 0xffffffffU;
inline constexpr std::uint32_t UNTYPED_RECORD = 0xfffffffeU;

// One cell of a group column: "" or "*" is any group, "a;b" the groups a and b.
std::vector<std::string> groupCell(std::string_view cell);

// The mask of groups given as cells, by parent row and by offspring. Problems: more than
// MAX_GROUPS groups; an offspring whose every group holds no candidate (named by `sonName`, with
// what the caller's table calls it).
struct GroupCells {
  std::vector<std::string> parents;
  std::vector<std::string> sons;
};
std::variant<CandidateMask, Problem> groupMask(const GroupCells& cells,
                                               const std::vector<std::string>& sonNames);

// The individuals behind the rows: by parent row and by offspring, a name (empty: unnamed, one of
// its own) and a birth year (CandidateMask::NO_YEAR when unknown). Rows of one name are one
// individual.
struct IndividualCells {
  std::vector<std::string> parents;
  std::vector<std::string> sons;
  std::vector<int> parentBorn;  // empty: no birth years
  std::vector<int> sonBorn;
  std::size_t mothers = 0;  // the first parent rows
  bool selfing = false;
  int minAge = 1;
};

// Adds to `mask` what the individuals rule out; false when they rule out nothing (no adult in
// both sides, no offspring among the candidates, no birth years), and then the mask is as it was.
bool addIndividuals(CandidateMask& mask, const IndividualCells& cells);
