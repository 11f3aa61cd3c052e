#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One candidate parent of one offspring: the same facts as a Progenitor copy in one of the four
// lists of a Son, without the copy.
struct CandidateEntry {
  std::uint32_t parent = 0;  // row index in the parents table
  bool inside = false;       // in the inside list, else in the half-inside one
  bool totalMatch = false;   // the copy's totalMatch: always true inside
};

// The four candidate lists of every offspring of a run. The parents rows [0, mothers) are the
// mothers; an offspring's candidates are in parents-row order, so its mothers come first.
struct Classification {
  int radius = 0;
  std::size_t mothers = 0;
  std::vector<std::size_t> start;  // offspring i's candidates: list[start[i], start[i + 1])
  std::vector<CandidateEntry> list;

  std::size_t sons() const { return start.empty() ? 0 : start.size() - 1; }
};
