/*
 * Turns the text cells of a study's design into the row-indexed vectors that a candidate mask
 * tests. Group names become bits, numbered in order of first appearance with parents read before
 * offspring, so that one AND tells whether two rows share a group. Names of individuals are joined
 * across both parent sides and the offspring to find rows that are one individual.
 */
#include "stats/candidateMask.h"

#include <map>

std::vector<std::string> groupCell(std::string_view cell) {
  std::vector<std::string> groups;
  while (!cell.empty()) {
    const std::size_t end = cell.find(';');
    std::string_view group = cell.substr(0, end);
    while (!group.empty() && group.front() == ' ') group.remove_prefix(1);
    while (!group.empty() && group.back() == ' ') group.remove_suffix(1);
    // One "*" opens the whole cell, dropping the names already read: "a;*" gives the same empty
    // list as an empty cell, which the caller takes for any group.
    if (group == "*") return {};
    if (!group.empty()) groups.emplace_back(group);
    if (end == std::string_view::npos) break;
    cell.remove_prefix(end + 1);
  }
  return groups;
}

std::variant<CandidateMask, Problem> groupMask(const GroupCells& cells,
                                               const std::vector<std::string>& sonNames) {
  CandidateMask mask;
  std::map<std::string, std::size_t> bits;
  const auto bitsOf = [&](const std::string& cell) -> std::optional<std::uint64_t> {
    const std::vector<std::string> groups = groupCell(cell);
    // With every bit set, the row shares a bit with whatever set it is compared to, including
    // groups numbered later.
    if (groups.empty()) return ~std::uint64_t{0};
    std::uint64_t set = 0;
    for (const std::string& g : groups) {
      auto it = bits.find(g);
      if (it == bits.end()) {
        // Tested only for a name not met before, so exactly 64 groups fit, on bits 0 to 63; a
        // shift by 64 would be undefined.
        if (bits.size() == MAX_GROUPS) return std::nullopt;
        it = bits.emplace(g, bits.size()).first;
        mask.groupNames.push_back(g);
      }
      set |= std::uint64_t{1} << it->second;
    }
    return set;
  };
  const auto tooMany = [&] {
    return Problem{"more than " + std::to_string(MAX_GROUPS) +
                   " groups; join sites or years into fewer groups"};
  };
  std::uint64_t held = 0;  // the groups some candidate is in
  for (const std::string& cell : cells.parents) {
    const std::optional<std::uint64_t> set = bitsOf(cell);
    if (!set) return tooMany();
    mask.parentGroups.push_back(*set);
    held |= *set;
  }
  for (std::size_t i = 0; i < cells.sons.size(); ++i) {
    const std::optional<std::uint64_t> set = bitsOf(cells.sons[i]);
    if (!set) return tooMany();
    // With candidates in a and b only, `held` is binary 11; an offspring in c gets 100, and the
    // AND is 0. A single candidate of any group sets all bits of `held`, and then no offspring
    // fails here.
    if ((*set & held) == 0) {
      return Problem{"offspring " + sonNames[i] + " is in group '" + cells.sons[i] +
                     "', which no candidate is in; correct the group, or give it * for any"};
    }
    mask.sonGroups.push_back(*set);
  }
  return mask;
}

bool addIndividuals(CandidateMask& mask, const IndividualCells& cells) {
  std::map<std::string_view, std::array<std::uint32_t, 2>> rows;  // by name: mother and father row
  for (std::size_t p = 0; p < cells.parents.size(); ++p) {
    if (cells.parents[p].empty()) continue;
    // An existing entry is left as it is, so a name met on the second side joins the row stored
    // for the first.
    auto it = rows.emplace(cells.parents[p], std::array<std::uint32_t, 2>{NO_ROW, NO_ROW}).first;
    it->second[p < cells.mothers ? 0 : 1] = static_cast<std::uint32_t>(p);
  }
  std::vector<std::uint32_t> otherSide(cells.parents.size(), NO_ROW);
  bool both = false;
  for (const auto& [name, at] : rows) {
    if (at[0] == NO_ROW || at[1] == NO_ROW) continue;
    otherSide[at[0]] = at[1];
    otherSide[at[1]] = at[0];
    both = true;
  }
  std::vector<std::array<std::uint32_t, 2>> sonAsParent(cells.sons.size(), {NO_ROW, NO_ROW});
  bool own = false;
  for (std::size_t i = 0; i < cells.sons.size(); ++i) {
    if (cells.sons[i].empty()) continue;
    if (const auto it = rows.find(cells.sons[i]); it != rows.end()) {
      sonAsParent[i] = it->second;
      own = true;
    }
  }
  const bool born = !cells.parentBorn.empty();
  // Decided before the mask is touched, which keeps it unchanged on false.
  if (!both && !own && !born) return false;
  // Each vector is stored only when it rules something out, since the mask reads an empty one as
  // no rule.
  if (both) {
    mask.otherSide = std::move(otherSide);
    mask.selfing = cells.selfing;
  }
  if (own) mask.sonAsParent = std::move(sonAsParent);
  if (born) {
    mask.parentBorn = cells.parentBorn;
    mask.sonBorn = cells.sonBorn;
    mask.minAge = cells.minAge;
  }
  return true;
}
