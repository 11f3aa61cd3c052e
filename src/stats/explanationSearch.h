#pragma once

// The search for one offspring's explanations: every single parent scored, then the pairs, all of
// them (SearchMode::everyone), those the bound cannot rule out (stats/pairBound.h), or with a
// restriction only the compatible trios; a restriction's mask leaves candidates out of each. One
// search per thread; it reuses its buffers.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/genotype.h"
#include "model/parallel.h"
#include "stats/bestTrio.h"
#include "stats/explanation.h"
#include "stats/locusTables.h"
#include "stats/pairBound.h"
#include "stats/parentageModel.h"

struct Cohort;

class ExplanationSearch {
 public:
  ExplanationSearch(const Cohort& cohortOf, const ParentageModel& modelOf,
                    const LocusTables& tablesOf, const Restriction* within, SearchMode searchMode);

  // Offspring i's hypotheses with their posteriors and delta, valid until the next call.
  const Explained& explain(std::size_t i);
  // Offspring i's row of best.tsv.
  BestRow assignment(std::size_t i);

  // Of the offspring last explained: its genotype and the loci typed in it.
  const IndexedGenotype& son() const { return sonIndexed; }
  const std::vector<std::size_t>& typedLoci() const { return typed; }
  // Keep only hypotheses at most `below` under the best: a caller that drops the rest anyway
  // (the estimator) spares the search the pairs between its bar and there. Posteriors are then
  // over what is kept.
  void keepWithin(double below) { keepBelow = below; }

  // The hypotheses its buffers have room for.
  std::size_t heldHypotheses() const { return pairs.capacity() + explained.hypotheses.capacity(); }

 private:
  struct PairProduct {
    double sum = 0;
    double product = 1;
  };

  template <typename T>
  void giveBack(std::vector<T>& buffer) const;
  void setPriors(std::size_t motherCount, std::size_t fatherCount);
  void allowFor(std::size_t i);
  void recordFor(std::size_t i, const std::size_t counts[2]);
  void prepareRows();
  void singles(std::size_t p, double& single, double& beta) const;
  // Of a search entry: its parent row, whether it stands for that parent's relative, and what
  // that adds to ln pi(h) (0 for the parent itself).
  std::uint32_t parentOf(std::size_t entry) const { return entryParent[entry]; }
  bool relativeAt(std::size_t entry) const { return entryRelative[entry] != 0; }
  std::size_t entryOf(std::uint32_t parent, bool relative) const;
  // A pair of entries the mask rules out as a pair: one adult twice (candidateMask.h).
  bool pairOut(std::size_t motherEntry, std::size_t fatherEntry) const;
  Hypothesis hypothesisOf(std::size_t motherEntry, std::size_t fatherEntry, double score,
                          double lod) const;
  double pairLod(std::size_t mother, std::size_t father) const;
  PairProduct pairProduct(std::size_t mother, std::size_t father) const;
  void everyCandidate();
  void pairsAbove(double& best, double threshold, bool raise, const double topSingle[2],
                  const double topBeta[2]);
  // A parent row's one-sided loci (pairBound.h) as bits, SIDE_LEVELS blocks of COVER_LOCI.
  static constexpr std::size_t COVER_LOCI = 64 / SIDE_LEVELS;
  struct Cover {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
  };
  // What the walk over fathers reads of one, in the order it walks.
  struct Partner {
    double beta = 0;
    double single = 0;
    Cover cover;
    std::uint32_t row = 0;
  };
  void gather(const std::vector<std::uint32_t>& order, std::vector<Partner>& into) const;
  Cover coverOf(std::size_t entry) const;
  double sameSideLog(const Cover& a, const Cover& b) const;
  void seed(std::size_t from, std::size_t to, std::vector<std::uint32_t>& top) const;
  void keepPairs(double threshold);
  // Under the restriction: the likeliest kept hypothesis it lets offspring i's row name.
  std::size_t likeliestWithin(std::size_t i);

  const Cohort& cohort;
  const ParentageModel& model;
  const LocusTables& tables;
  const Restriction* restriction;  // with a radius only
  const CandidateMask* mask;
  SearchMode mode;
  double keepBelow = HUGE_VAL;
  std::size_t mothers;
  std::size_t fathers;
  // The search's entries: the mothers, their relatives where the model has them, then the
  // fathers and theirs; the mothers' side is the first sideMothers. A relative's single lod and
  // beta carry its prior's offset, so that the pair bound and bar hold for it unchanged.
  bool relatives;
  std::size_t sideMothers;
  std::size_t entries;
  std::vector<std::uint32_t> entryParent;
  std::vector<char> entryRelative;
  std::vector<double> entryOffset;    // ln[pi(rel P) / pi(P)]; 0 for P, unless P is recorded
  std::vector<double> entryScale;     // e^-offset
  std::vector<std::size_t> recorded;  // the entries a recorded parent's offset is on
  double reach;                       // with a mask, the offspring's own
  std::optional<double> reachHere;    // how far below the best every rival left out lies
  double logPrior[2][2] = {};

  Punto genotype;
  IndexedGenotype sonIndexed;
  std::vector<std::size_t> typed;
  std::vector<const LocusCell*> rows;
  std::vector<const LocusShares*> shareRows;
  std::vector<const LocusCell*> typedRows;  // rows of the typed loci, in their order
  std::vector<std::vector<LocusCell>> ownCells;
  std::vector<std::vector<LocusShares>> ownShares;
  std::vector<char> heterozygous;
  std::vector<double> homozygoteWeight;  // w of a homozygous offspring at a null locus, else 1
  std::vector<std::size_t> coverLoci;    // the first COVER_LOCI typed loci where the offspring is
                                         // heterozygous, one bit each per level in a Cover
  std::vector<char> allowed;             // by parent row, with a mask: the offspring may take it
  std::vector<double> singleLods;
  std::vector<double> betas;
  std::vector<std::uint32_t> seedMothers;
  std::vector<std::uint32_t> seedFathers;
  std::vector<std::uint32_t> motherOrder;
  std::vector<std::uint32_t> fatherOrder;  // by beta
  std::vector<std::uint32_t> fatherBySingle;
  std::vector<Cover> fatherCovers;  // by parent row, for the rows of fatherOrder
  std::vector<Partner> byBeta;      // fatherOrder as the walk reads it
  std::vector<Partner> bySingle;
  double sideStep = 0;
  std::vector<Hypothesis> pairs;
  Explained explained;
};

// Runs `each(search, i)` for every i of [0, count) over the threads, each thread with its own
// search.
template <typename Each>
void overOffspring(std::size_t count, const Cohort& cohort, const ParentageModel& model,
                   const LocusTables& tables, const Restriction* restriction, SearchMode mode,
                   unsigned threads, const Each& each) {
  // Blocks per thread: enough that uneven offspring even out.
  constexpr std::size_t BLOCKS_PER_THREAD = 8;
  const BlockSplit split(count, threads, BLOCKS_PER_THREAD);
  if (split.blocks == 0) return;
  std::vector<std::optional<ExplanationSearch>> searches(split.threads);
  inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned worker) {
    std::optional<ExplanationSearch>& search = searches[worker];
    if (!search) search.emplace(cohort, model, tables, restriction, mode);
    for (std::size_t i = split.first(block); i < split.first(block + 1); ++i) {
      each(*search, i);
    }
  });
}
