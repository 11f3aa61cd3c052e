/*
 * Lists the compatible mother and father pairs of one offspring without testing each pair of
 * candidates. run groups the candidates of each sex by equal cover, has appendFathers test one
 * mother cover against each father cover, and expands the compatible groups back into ranks. The
 * lists of fathers lie one after another in the shared buffer `lists`, which mothers with the same
 * cover reuse.
 */
#include "assign/pairSearch.h"

#include <algorithm>

#include "assign/compatibility.h"

namespace {

// The largest size_t, which no start offset in `lists` reaches.
constexpr std::size_t NONE = ~std::size_t{0};

// The shift folds the high bits into the low ones, which the slot mask keeps. Equal hashes cost
// only extra probes, as sameCover decides.
std::uint64_t hashOf(const std::uint64_t* words, std::size_t width) {
  std::uint64_t h = 0x9e3779b97f4a7c15u;
  for (std::size_t w = 0; w < width; ++w) {
    h ^= words[w];
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 32;
  }
  return h;
}

bool sameCover(const std::uint64_t* a, const std::uint64_t* b, std::size_t width) {
  return std::equal(a, a + width, b);
}

}  // namespace

void PairSearch::groupCovers(const std::uint64_t* covers, std::size_t count, std::size_t width,
                             Groups& groups) {
  groups.group.resize(count);
  groups.first.clear();
  // A power of two, so that the mask can replace a modulo, and at least twice the count, so that
  // an empty slot ends every probe: 100 candidates give 256 slots.
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  groups.slots.assign(size, 0);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t* cover = covers + i * width;
    std::size_t at = static_cast<std::size_t>(hashOf(cover, width)) & mask;
    for (;; at = (at + 1) & mask) {
      const std::uint32_t slot = groups.slots[at];
      // Slots hold the group number plus 1, which leaves 0 to mean empty.
      if (slot == 0) {
        groups.first.push_back(static_cast<std::uint32_t>(i));
        groups.slots[at] = static_cast<std::uint32_t>(groups.first.size());
        groups.group[i] = static_cast<std::uint32_t>(groups.first.size() - 1);
        break;
      }
      if (sameCover(covers + groups.first[slot - 1] * width, cover, width)) {
        groups.group[i] = slot - 1;
        break;
      }
    }
  }
}

void PairSearch::run(const TrioTest& test, const std::uint64_t* motherCovers, std::size_t mothers,
                     const std::uint64_t* fatherCovers, std::size_t fathers,
                     std::vector<RankPair>& pairs) {
  // Reset before the early return, so that a call without candidates leaves a trace of zeros.
  last = {};
  if (mothers == 0 || fathers == 0) return;
  const std::size_t width = test.width();
  groupCovers(motherCovers, mothers, width, motherGroups);
  groupCovers(fatherCovers, fathers, width, fatherGroups);
  const std::size_t motherCount = motherGroups.first.size();
  const std::size_t fatherCount = fatherGroups.first.size();
  last.motherCovers = motherCount;
  last.fatherCovers = fatherCount;

  // The fathers of each group in rank order, by counting.
  memberStart.assign(fatherCount + 1, 0);
  // Counting one place to the right lets the running sum below give the starts: groups of 2, 3 and
  // 1 fathers go from 0, 2, 3, 1 to 0, 2, 5, 6.
  for (std::uint32_t g : fatherGroups.group) ++memberStart[g + 1];
  for (std::size_t g = 0; g < fatherCount; ++g) memberStart[g + 1] += memberStart[g];
  members.resize(fathers);
  {
    std::vector<std::uint32_t>& next = lists;  // borrowed as the fill positions
    next.assign(memberStart.begin(), memberStart.end() - 1);
    // Fathers are taken in ascending rank, which keeps each group's members sorted.
    for (std::size_t f = 0; f < fathers; ++f) {
      members[next[fatherGroups.group[f]]++] = static_cast<std::uint32_t>(f);
    }
  }

  // Every mother group gets the fathers of its compatible groups, in rank order, once; the
  // other mothers of the group then share the list. A group of one mother keeps no list.
  motherSize.assign(motherCount, 0);
  for (std::uint32_t g : motherGroups.group) ++motherSize[g];
  // Clears the borrowed fill positions before the buffer takes its lists of fathers.
  lists.clear();
  listStart.assign(motherCount, NONE);
  listEnd.assign(motherCount, NONE);
  compatible.resize(fatherCount);
  for (std::size_t m = 0; m < mothers; ++m) {
    const std::uint32_t g = motherGroups.group[m];
    const bool built = listStart[g] != NONE;
    const std::size_t begin = built ? listStart[g] : lists.size();
    if (!built) {
      appendFathers(test, motherCovers + motherGroups.first[g] * width, fatherCovers, fathers);
    }
    const std::size_t end = built ? listEnd[g] : lists.size();
    for (std::size_t at = begin; at < end; ++at) {
      pairs.push_back({static_cast<std::uint32_t>(m), lists[at]});
    }
    if (built) continue;
    if (motherSize[g] == 1) {
      // Gives the space back, since no later mother will ask for this list.
      lists.resize(begin);
    } else {
      // An empty list is recorded too, with begin equal to end, so a group with no compatible
      // father is not tested again.
      listStart[g] = begin;
      listEnd[g] = end;
    }
  }
}

void PairSearch::appendFathers(const TrioTest& test, const std::uint64_t* mother,
                               const std::uint64_t* fatherCovers, std::size_t fathers) {
  const std::size_t width = test.width();
  const std::size_t fatherCount = fatherGroups.first.size();
  std::size_t reached = 0;
  std::size_t groupsReached = 0;
  for (std::size_t h = 0; h < fatherCount; ++h) {
    const bool ok = test.compatible(mother, fatherCovers + fatherGroups.first[h] * width);
    compatible[h] = static_cast<char>(ok);
    groupsReached += ok;
    // Counts fathers rather than groups, for the choice below: of 100 fathers, 12 reached take the
    // sorting branch (96 < 100) and 13 the scan.
    if (ok) reached += memberStart[h + 1] - memberStart[h];
  }
  last.coverTests += fatherCount;
  const std::size_t begin = lists.size();
  // With every group compatible, the list is simply all ranks.
  if (groupsReached == fatherCount) {
    for (std::size_t f = 0; f < fathers; ++f) lists.push_back(static_cast<std::uint32_t>(f));
  } else if (reached * 8 < fathers) {
    // Few fathers: their groups' members, sorted back into rank order.
    for (std::size_t h = 0; h < fatherCount; ++h) {
      if (!compatible[h]) continue;
      lists.insert(lists.end(), members.begin() + memberStart[h],
                   members.begin() + memberStart[h + 1]);
    }
    // Sorts only from begin on, as the entries before it belong to other mother groups.
    std::sort(lists.begin() + static_cast<std::ptrdiff_t>(begin), lists.end());
  } else {
    // Walking the fathers by rank yields the order without a sort.
    for (std::size_t f = 0; f < fathers; ++f) {
      if (compatible[fatherGroups.group[f]]) lists.push_back(static_cast<std::uint32_t>(f));
    }
  }
}
