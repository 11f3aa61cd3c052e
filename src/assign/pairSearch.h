#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TrioTest;

// A compatible pair of one offspring, as positions in its ranked mother and father lists (not
// rows in the parents table, which ParentPair holds).
struct RankPair {
  std::uint32_t mother = 0;
  std::uint32_t father = 0;
};

// The compatible pairs of one offspring's ranked candidates, from their covers (TrioTest::cover).
// Candidates with the same cover are interchangeable for the trio test, so the candidates of each
// sex are grouped by cover, every pair of a mother cover and a father cover is tested once, and
// only the pairs of compatible covers become candidate pairs. Reuses its buffers across calls.
class PairSearch {
 public:
  // What the last call did, for the tests.
  struct Trace {
    std::size_t motherCovers = 0;  // distinct covers among the mothers
    std::size_t fatherCovers = 0;
    std::size_t coverTests = 0;  // pairs of covers tested
  };

  // Appends the compatible pairs in rank order, mothers' first: (0, 2) before (1, 0). Each list
  // holds test.width() words per candidate.
  void run(const TrioTest& test, const std::uint64_t* motherCovers, std::size_t mothers,
           const std::uint64_t* fatherCovers, std::size_t fathers, std::vector<RankPair>& pairs);

  const Trace& trace() const { return last; }

 private:
  // Candidates grouped by cover: group[i] is candidate i's group, numbered by first appearance;
  // first[g] its first candidate, whose cover stands for the group.
  struct Groups {
    std::vector<std::uint32_t> group;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> slots;  // open-addressing table of group numbers + 1
  };

  static void groupCovers(const std::uint64_t* covers, std::size_t count, std::size_t width,
                          Groups& groups);
  // Appends to `lists` the fathers compatible with `mother`, in rank order.
  void appendFathers(const TrioTest& test, const std::uint64_t* mother,
                     const std::uint64_t* fatherCovers, std::size_t fathers);

  Groups motherGroups;
  Groups fatherGroups;
  std::vector<std::uint32_t> memberStart;  // fathers of group g: members[memberStart[g]...]
  std::vector<std::uint32_t> members;
  std::vector<char> compatible;           // per father group, for the mother group at hand
  std::vector<std::uint32_t> motherSize;  // mothers per group
  std::vector<std::size_t> listStart;     // per mother group: its fathers in lists, or NONE
  std::vector<std::size_t> listEnd;
  std::vector<std::uint32_t> lists;
  Trace last;
};
