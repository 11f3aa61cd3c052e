#include "stats/bestTrio.h"

#include <algorithm>
#include <utility>

#include "assign/cohort.h"
#include "model/candidates.h"
#include "model/parallel.h"
#include "model/trios.h"

namespace {

// Blocks per thread: enough that uneven offspring even out.
constexpr std::size_t BLOCKS_PER_THREAD = 8;

// Keeps the best and the runner-up of a sequence of lods; the first seen wins a tie.
struct Podium {
  std::optional<double> best;
  std::optional<double> second;
  std::size_t bestIndex = 0;

  void offer(double lod, std::size_t index) {
    if (!best || lod > *best) {
      second = best;
      best = lod;
      bestIndex = index;
    } else if (!second || lod > *second) {
      second = lod;
    }
  }
  std::optional<double> delta() const {
    if (!second) return std::nullopt;
    return *best - *second;
  }
};

class Scorer {
 public:
  Scorer(const Cohort& source, const Classification& classification, const Trios& found,
         const Likelihood& likelihood)
      : cohort(source), classes(classification), trios(found), model(likelihood) {}

  BestAssignment best(std::size_t i) {
    cohort.sonGenotype(i, genotype);
    const Likelihood::Offspring son = model.prepare(genotype);
    BestAssignment best;
    best.offspring = static_cast<int>(i) + 1;
    best.trios = trios.start[i + 1] - trios.start[i];
    if (best.trios > 0) {
      Podium podium;
      scores.clear();
      for (std::size_t t = trios.start[i]; t < trios.start[i + 1]; ++t) {
        const ParentPair& pair = trios.pairs[t];
        scores.push_back(model.trio(son, genotypeOf(pair.mother), genotypeOf(pair.father)));
        podium.offer(scores.back().lod, scores.size() - 1);
      }
      const ParentPair& pair = trios.pairs[trios.start[i] + podium.bestIndex];
      best.mother = cohort.parents[pair.mother].id;
      best.father = cohort.parents[pair.father].id;
      best.score = scores[podium.bestIndex];
      best.delta = podium.delta();
      best.offsets = model.trioOffsets(son, genotypeOf(pair.mother), genotypeOf(pair.father));
      return best;
    }
    const std::size_t first = classes.start[i];
    const std::size_t last = classes.start[i + 1];
    if (first == last) return best;
    Podium podium;
    scores.clear();
    for (std::size_t c = first; c < last; ++c) {
      scores.push_back(model.pair(son, genotypeOf(classes.list[c].parent)));
      podium.offer(scores.back().lod, scores.size() - 1);
    }
    const std::uint32_t parent = classes.list[first + podium.bestIndex].parent;
    (parent < cohort.mothers ? best.mother : best.father) = cohort.parents[parent].id;
    best.score = scores[podium.bestIndex];
    best.delta = podium.delta();
    best.offsets = model.pairOffsets(son, genotypeOf(parent));
    return best;
  }

 private:
  const Punto& genotypeOf(std::uint32_t parent) const { return cohort.parents[parent].genotype(); }

  const Cohort& cohort;
  const Classification& classes;
  const Trios& trios;
  const Likelihood& model;
  Punto genotype;
  std::vector<LodScore> scores;
};

}  // namespace

Likelihood tableModel(const std::vector<std::vector<int>>& parentRows,
                      const std::vector<std::vector<int>>& sonRows, std::size_t nLoci,
                      const ModelOptions& options) {
  std::vector<LocusAlleles> loci = locusAlleles(parentRows, sonRows, nLoci);
  if (options.step) {
    for (LocusAlleles& locus : loci) locus.step = *options.step;
  }
  ErrorModel error;
  error.error = options.error;
  return Likelihood(std::move(loci), error);
}

double BestAssignment::margin() const {
  if (delta) return *delta;
  return score ? score->lod : 0;
}

std::vector<BestAssignment> bestAssignments(const Cohort& cohort, const Classification& classes,
                                            const Trios& trios, const Likelihood& model,
                                            unsigned threads) {
  const std::size_t sons = cohort.sonCount();
  std::vector<BestAssignment> assignments(sons);
  const BlockSplit split(sons, threads, BLOCKS_PER_THREAD);
  if (split.blocks == 0) return assignments;
  std::vector<std::optional<Scorer>> scorers(split.threads);
  inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned worker) {
    std::optional<Scorer>& scorer = scorers[worker];
    if (!scorer) scorer.emplace(cohort, classes, trios, model);
    for (std::size_t i = split.first(block); i < split.first(block + 1); ++i) {
      assignments[i] = scorer->best(i);
    }
  });
  return assignments;
}
