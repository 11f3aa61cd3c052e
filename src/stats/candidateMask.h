#pragma once

// Which candidates an offspring may take, for designs that rule some out before any genotype is
// read: parents and offspring in groups (a site, a year, a tank), an offspring matching only the
// candidates of its own groups. The search (stats/explanationSearch.h) honours it in one place,
// both in its pruned walk and in the exhaustive reference, and counts only the candidates it
// allows in each offspring's prior. A recorded parent (best --known) rules no one out: it only
// weighs on the prior of its side (stats/knownParent.h), honoured in the same place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/problem.h"

struct CandidateMask {
  // By parent row and by offspring: a bit per group, every bit for "any". Empty: no groups.
  std::vector<std::uint64_t> parentGroups;
  std::vector<std::uint64_t> sonGroups;
  std::vector<std::string> groupNames;  // bit j is groupNames[j]
  // By offspring, with best --known: the recorded mother and father, each a parent row,
  // NO_RECORD or UNTYPED_RECORD. Empty: no records.
  std::vector<std::uint32_t> knownMothers;
  std::vector<std::uint32_t> knownFathers;

  bool allows(std::size_t son, std::size_t parent) const {
    return parentGroups.empty() || (sonGroups[son] & parentGroups[parent]) != 0;
  }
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
