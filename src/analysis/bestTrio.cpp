/*
 * Picks the parents with the highest lod for an offspring from its classified candidates.
 * bestAssignment prepares the son's genotype once and scores each compatible trio; when there is
 * none, bestSingle scores lone mothers and fathers against the same prepared genotype. Both feed
 * their lods to a Podium, whose winning index leads back to the candidate and its score, and whose
 * gap to the runner-up becomes delta.
 */
#include "analysis/bestTrio.h"

#include <utility>

#include "assign/matings.h"
#include "model/family.h"
#include "model/individuo.h"

namespace {

// Keeps the best and the runner-up of a sequence of lods; the first seen wins a tie.
struct Podium {
  std::optional<double> best;
  std::optional<double> second;
  std::size_t bestIndex = 0;

  // The strict comparison keeps the first of equal lods as best, while the later one still becomes
  // runner-up. Offering 3, 5, 5 leaves best 5 at index 1 and second 5, so delta is 0.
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

BestAssignment bestSingle(const Son& son, const Likelihood::Offspring& prepared,
                          const Likelihood& model) {
  BestAssignment best;
  best.offspring = son.id;
  std::vector<const Progenitor*> candidates = son.rankedCandidates("M");
  // Mothers come first in the joint list, so this count is the border: a winning index below it is
  // a mother, any other a father.
  const std::size_t mothers = candidates.size();
  for (const Progenitor* father : son.rankedCandidates("P")) candidates.push_back(father);
  // Without candidates only the offspring's id is set; score and delta stay absent.
  if (candidates.empty()) return best;
  Podium podium;
  std::vector<LodScore> scores;
  scores.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    scores.push_back(model.pair(prepared, candidates[i]->genotype()));
    podium.offer(scores.back().lod, i);
  }
  const Progenitor& parent = *candidates[podium.bestIndex];
  (podium.bestIndex < mothers ? best.mother : best.father) = parent.id;
  best.score = scores[podium.bestIndex];
  best.delta = podium.delta();
  best.offsets = model.pairOffsets(prepared, parent.genotype());
  return best;
}

}  // namespace

Likelihood tableModel(const std::vector<std::vector<int>>& parentRows,
                      const std::vector<std::vector<int>>& sonRows, std::size_t nLoci,
                      const ModelOptions& options) {
  std::vector<LocusAlleles> loci = locusAlleles(parentRows, sonRows, nLoci);
  // A step given in the options replaces that of each locus; otherwise the steps from locusAlleles
  // stand.
  if (options.step) {
    for (LocusAlleles& locus : loci) locus.step = *options.step;
  }
  ErrorModel error;
  error.error = options.error;
  return Likelihood(std::move(loci), error);
}

// With one trio there is no delta, so its own lod is the margin; with no score either, the margin
// is 0.
double BestAssignment::margin() const {
  if (delta) return *delta;
  return score ? score->lod : 0;
}

std::vector<Family> compatibleTrios(const Son& son) {
  std::vector<Family> families;
  matings({son}, families);
  return families;
}

BestAssignment bestAssignment(const Son& son, const Likelihood& model) {
  const Likelihood::Offspring prepared = model.prepare(son.genotype());
  const std::vector<Family> trios = compatibleTrios(son);
  if (trios.empty()) return bestSingle(son, prepared, model);
  Podium podium;
  // Kept parallel to trios, so that the podium's index finds both the winning family and its full
  // score.
  std::vector<LodScore> scores;
  scores.reserve(trios.size());
  for (std::size_t i = 0; i < trios.size(); ++i) {
    scores.push_back(model.trio(prepared, trios[i].mother.genotype(), trios[i].father.genotype()));
    podium.offer(scores.back().lod, i);
  }
  const Family& family = trios[podium.bestIndex];
  BestAssignment best;
  best.offspring = son.id;
  best.mother = family.mother.id;
  best.father = family.father.id;
  best.trios = trios.size();
  best.score = scores[podium.bestIndex];
  best.delta = podium.delta();
  best.offsets = model.trioOffsets(prepared, family.mother.genotype(), family.father.genotype());
  return best;
}

std::vector<BestAssignment> bestAssignments(const std::vector<Son>& sons, const Likelihood& model) {
  std::vector<BestAssignment> assignments;
  assignments.reserve(sons.size());
  for (const Son& son : sons) assignments.push_back(bestAssignment(son, model));
  return assignments;
}
