/*
 * Turns each offspring's candidate list into its compatible parent pairs. Offspring are handed out
 * in blocks to workers, each with its own searcher, which splits the candidates by role, ranks
 * both sides by spread, computes one cover per candidate and lets the pair search combine them.
 * Pairs come back as ranks and are mapped to parents-row indices through the ranked lists.
 */
#include "assign/trioSearch.h"

#include <algorithm>
#include <optional>

#include "assign/cohort.h"
#include "assign/compatibility.h"
#include "assign/pairSearch.h"
#include "assign/ranking.h"
#include "model/parallel.h"

namespace {

constexpr std::size_t BLOCKS_PER_THREAD = 16;

// One thread's search, its buffers reused from offspring to offspring.
class Searcher {
 public:
  explicit Searcher(const Cohort& of) : cohort(of) {}

  void search(std::size_t son, const Classification& classes, std::vector<ParentPair>& out) {
    mothers.clear();
    fathers.clear();
    const CandidateEntry* begin = classes.list.data() + classes.start[son];
    const CandidateEntry* end = classes.list.data() + classes.start[son + 1];
    // Inside before half-inside, each in row order, as the ranking expects.
    for (bool inside : {true, false}) {
      for (const CandidateEntry* c = begin; c != end; ++c) {
        if (c->inside != inside) continue;
        (c->parent < cohort.mothers ? mothers : fathers).push_back(c->parent);
      }
    }
    // With one side empty no pair can form, so the offspring keeps an empty range and the genotype
    // and cover work is skipped.
    if (mothers.empty() || fathers.empty()) return;
    const auto spread = [this](std::uint32_t j) { return cohort.parents[j].spread; };
    rankBySpread(mothers, spread);
    rankBySpread(fathers, spread);

    cohort.sonGenotype(son, genotype);
    const TrioTest test(genotype, Par{classes.radius, classes.radius}, cohort.missingCode);
    const std::size_t width = test.width();
    // One buffer holds the mothers' covers and then the fathers', in rank order. With 3 mothers, 2
    // fathers and a width of 4 it has 20 words, and the fathers start at word 12.
    covers.resize((mothers.size() + fathers.size()) * width);
    std::uint64_t* at = covers.data();
    for (std::uint32_t j : mothers) {
      test.cover(cohort.parents[j], at);
      at += width;
    }
    for (std::uint32_t j : fathers) {
      test.cover(cohort.parents[j], at);
      at += width;
    }
    pairs.clear();
    pairSearch.run(test, covers.data(), mothers.size(), covers.data() + mothers.size() * width,
                   fathers.size(), pairs);
    for (const RankPair& p : pairs) out.push_back({mothers[p.mother], fathers[p.father]});
  }

 private:
  const Cohort& cohort;
  std::vector<std::uint32_t> mothers;
  std::vector<std::uint32_t> fathers;
  Punto genotype;
  std::vector<std::uint64_t> covers;
  std::vector<RankPair> pairs;
  PairSearch pairSearch;
};

}  // namespace

Trios findTrios(const Cohort& cohort, const Classification& classes, unsigned threads) {
  Trios trios;
  // One slot per worker, and at least one even when `threads` is 0.
  std::vector<std::optional<Searcher>> searchers(std::max(threads, 1u));
  gatherInBlocks(classes.sons(), threads, BLOCKS_PER_THREAD, trios.start, trios.pairs,
                 [&](std::size_t i, unsigned worker, std::vector<ParentPair>& list) {
                   std::optional<Searcher>& searcher = searchers[worker];
                   // Built at the worker's first offspring and kept, so later ones reuse its
                   // buffers.
                   if (!searcher) searcher.emplace(cohort);
                   searcher->search(i, classes, list);
                 });
  return trios;
}
