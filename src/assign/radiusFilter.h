#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/espacio.h"

// Narrows, for a small radius R, the parents to those whose first distance sum from a son can be
// at most R, by word operations on bitsets over the parents. The result is always a superset of
// those parents, in ascending order; the caller measures the exact distance on what is left.
class RadiusFilter {
 public:
  // What one call to candidates did, so that a test can tell which stages ran.
  struct Trace {
    std::size_t cutLoci = 0;      // loci the per-locus cut went through
    std::size_t afterCut = 0;     // parents left by the cut
    std::size_t trackedLoci = 0;  // loci the sum tracking went through; 0 when it did not run
    std::size_t left = 0;         // parents returned
  };

  // One caller's working sets: the filter itself is only read by candidates, so callers on
  // several threads share it, each with its own Workspace.
  class Workspace {
   public:
    const Trace& trace() const { return last; }

   private:
    friend class RadiusFilter;
    std::vector<std::uint64_t> reach;  // level j: the parents whose sum so far is <= j
    std::vector<std::uint64_t> near;
    std::vector<std::uint64_t> scratchLo;
    std::vector<std::uint64_t> scratchHi;
    Trace last;
  };

  // Empty when R is negative or above the filter's range, or the sets would not fit its bound.
  // The loci are indexed on up to `threads` threads, each locus on its own.
  static std::optional<RadiusFilter> make(const std::vector<std::vector<Espacio::Locus>>& parents,
                                          std::size_t nLoci, std::int64_t radius,
                                          unsigned threads = 1);

  Workspace workspace() const;

  // Appends to `found`, in ascending order, a superset of the parents whose first sum from `son`
  // is at most R.
  void candidates(const std::vector<Espacio::Locus>& son, Workspace& work,
                  std::vector<std::size_t>& found) const;

 private:
  struct LocusIndex {
    std::size_t locus = 0;
    std::vector<int> values;          // distinct allele values carried by parents, ascending
    std::vector<std::uint64_t> bits;  // per value, the parents carrying it
    std::vector<std::uint64_t> missing;
    std::vector<std::uint64_t> within;  // per value and level t, the parents that add <= t
    // A value's place in `values` by direct lookup over a short range of positive values, or -1.
    std::int64_t denseFrom = 0;
    std::vector<std::int32_t> dense;
  };

  RadiusFilter(std::size_t parents, std::size_t nLoci, std::size_t radius);
  std::size_t levels() const { return radius + 1; }
  static void collectValues(const std::vector<std::vector<Espacio::Locus>>& parents,
                            LocusIndex& index);
  void build(const std::vector<std::vector<Espacio::Locus>>& parents, LocusIndex& index) const;
  void gatherNear(const LocusIndex& index, int a, std::uint64_t* near) const;
  const std::uint64_t* nearOf(const LocusIndex& index, int a,
                              std::vector<std::uint64_t>& scratch) const;

  std::size_t radius;
  std::size_t words;
  std::vector<LocusIndex> loci;
  std::vector<std::uint64_t> everyone;
};
