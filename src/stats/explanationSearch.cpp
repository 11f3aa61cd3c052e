#include "stats/explanationSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

#include "assign/cohort.h"
#include "model/candidates.h"
#include "model/trios.h"
#include "stats/candidateMask.h"
#include "stats/knownParent.h"
#include "stats/pairBound.h"

namespace {

// A locus cell's single and beta, summed lane by lane.
using CellSum = double __attribute__((vector_size(2 * sizeof(double))));

// Best single parents of each sex whose pairs are scored before any bound is used.
constexpr std::size_t SEEDS = 4;
constexpr double INF = std::numeric_limits<double>::infinity();

}  // namespace

ExplanationSearch::ExplanationSearch(const Cohort& cohortOf, const ParentageModel& modelOf,
                                     const LocusTables& tablesOf, const Restriction* within,
                                     SearchMode searchMode)
    : cohort(cohortOf),
      model(modelOf),
      tables(tablesOf),
      restriction(within != nullptr && within->trios != nullptr ? within : nullptr),
      mask(within != nullptr ? within->mask : nullptr),
      mode(searchMode),
      mothers(cohortOf.mothers),
      fathers(cohortOf.parents.size() - cohortOf.mothers),
      relatives(modelOf.hasRelatives()),
      sideMothers(relatives ? 2 * mothers : mothers),
      entries(relatives ? 2 * (mothers + fathers) : mothers + fathers),
      reach(searchReach(sideMothers, entries - sideMothers)) {
  entryParent.resize(entries);
  entryRelative.assign(entries, 0);
  entryOffset.assign(entries, 0.0);
  entryScale.assign(entries, 1.0);
  for (std::size_t p = 0; p < mothers + fathers; ++p) {
    const auto row = static_cast<std::uint32_t>(p);
    entryParent[entryOf(row, false)] = row;
    if (!relatives) continue;
    const std::size_t e = entryOf(row, true);
    entryParent[e] = row;
    entryRelative[e] = 1;
    // A side without relatives keeps them out of every bound as far below as a double allows.
    entryOffset[e] = std::max(model.relativeLogOffset(p < mothers), -1e300);
    entryScale[e] = std::exp(-entryOffset[e]);
  }
  setPriors(mothers, fathers);
  sideStep = sideLevelLog();
}

void ExplanationSearch::setPriors(std::size_t motherCount, std::size_t fatherCount) {
  logPrior[0][0] = model.logPrior(false, false, motherCount, fatherCount);
  logPrior[1][0] = model.logPrior(true, false, motherCount, fatherCount);
  logPrior[0][1] = model.logPrior(false, true, motherCount, fatherCount);
  logPrior[1][1] = model.logPrior(true, true, motherCount, fatherCount);
}

// An offspring whose mask leaves it k of the mothers has prior (1 - u) / k on each: the same as a
// run on those k alone.
void ExplanationSearch::allowFor(std::size_t i) {
  const std::size_t parents = mothers + fathers;
  allowed.resize(parents);
  std::size_t counts[2] = {0, 0};
  for (std::size_t p = 0; p < parents; ++p) {
    allowed[p] = static_cast<char>(mask->allows(i, p));
    counts[p < mothers ? 0 : 1] += allowed[p] != 0;
  }
  setPriors(std::max<std::size_t>(counts[0], 1), std::max<std::size_t>(counts[1], 1));
  const std::size_t perCandidate = relatives ? 2 : 1;
  reach = searchReach(perCandidate * counts[0], perCandidate * counts[1]);
  if (!mask->knownMothers.empty()) recordFor(i, counts);
}

// A recorded parent's offset (stats/knownParent.h) goes on its entry, as a relative's does, so
// that the bounds and the bar hold for it unchanged; an untyped one's on "not sampled".
void ExplanationSearch::recordFor(std::size_t i, const std::size_t counts[2]) {
  for (const std::size_t e : recorded) {
    entryOffset[e] = 0;
    entryScale[e] = 1;
  }
  recorded.clear();
  const ModelParameters& p = model.parameters();
  for (const int side : {0, 1}) {
    const std::uint32_t record = (side == 0 ? mask->knownMothers : mask->knownFathers)[i];
    if (record == NO_RECORD) continue;
    const double offset =
        side == 0
            ? recordLogOffset(record, p.mislabel, p.unsampledMothers, p.relativeMothers, counts[0])
            : recordLogOffset(record, p.mislabel, p.unsampledFathers, p.relativeFathers, counts[1]);
    if (record == UNTYPED_RECORD) {
      logPrior[0][0] += offset;
      (side == 0 ? logPrior[0][1] : logPrior[1][0]) += offset;
      continue;
    }
    const std::size_t e = entryOf(record, false);
    entryOffset[e] = offset;
    entryScale[e] = std::exp(-offset);
    recorded.push_back(e);
  }
}

const Explained& ExplanationSearch::explain(std::size_t i) {
  cohort.sonGenotype(i, genotype);
  sonIndexed = model.indexed(genotype);
  prepareRows();
  if (mask != nullptr) allowFor(i);
  explained.hypotheses.clear();
  explained.hypotheses.push_back({NOT_SAMPLED, NOT_SAMPLED, logPrior[0][0], 0});
  reachHere.reset();
  // A radius limits what the row may name, not what competes.
  everyCandidate();
  weigh(explained, reachHere);
  giveBack(pairs);
  giveBack(explained.hypotheses);
  giveBack(explained.posteriors);
  return explained;
}

// A buffer an outlier offspring grew past a few per parent row is given back once an offspring
// needs an eighth of it: what each thread holds follows the input, not its worst offspring.
template <typename T>
void ExplanationSearch::giveBack(std::vector<T>& buffer) const {
  const std::size_t ordinary = 4 * (tables.parents() + 1);
  if (buffer.capacity() > ordinary && buffer.size() < buffer.capacity() / 8) {
    buffer.shrink_to_fit();
  }
}

BestRow ExplanationSearch::assignment(std::size_t i) {
  const Explained& e = explain(i);
  const std::size_t named = restriction != nullptr ? likeliestWithin(i) : e.best;
  BestRow a = assignmentOf(e, named, i, cohort, model, tables, sonIndexed, typed);
  if (restriction != nullptr) {
    const Trios& trios = *restriction->trios;
    std::size_t count = trios.start[i + 1] - trios.start[i];
    if (mask != nullptr) {
      // The trios the offspring may take: a parent of another group is none of its trios.
      count = 0;
      for (std::size_t t = trios.start[i]; t < trios.start[i + 1]; ++t) {
        count += allowed[trios.pairs[t].mother] != 0 && allowed[trios.pairs[t].father] != 0 &&
                 mask->allowsPair(trios.pairs[t].mother, trios.pairs[t].father);
      }
    }
    a.trios = count;
  }
  if (mask != nullptr && !mask->knownMothers.empty()) {
    const auto keeps = [&](std::uint32_t record, int parent) {
      return record == NO_RECORD ||
             parent == (record == UNTYPED_RECORD ? 0 : cohort.parents[record].id);
    };
    if (mask->knownMothers[i] != NO_RECORD || mask->knownFathers[i] != NO_RECORD) {
      a.knownKept =
          keeps(mask->knownMothers[i], a.mother) && keeps(mask->knownFathers[i], a.father);
    }
  }
  return a;
}

std::size_t ExplanationSearch::likeliestWithin(std::size_t i) {
  const Classification& classes = *restriction->classes;
  const Trios& trios = *restriction->trios;
  const auto listed = [&](std::uint32_t parent) {
    for (std::size_t c = classes.start[i]; c < classes.start[i + 1]; ++c) {
      if (classes.list[c].parent == parent) return true;
    }
    return false;
  };
  const auto compatible = [&](std::uint32_t mother, std::uint32_t father) {
    for (std::size_t t = trios.start[i]; t < trios.start[i + 1]; ++t) {
      if (trios.pairs[t].mother == mother && trios.pairs[t].father == father) return true;
    }
    return false;
  };
  // "Both not sampled" is always within, and always kept.
  std::size_t named = explained.best;
  double top = -INF;
  for (std::size_t j = 0; j < explained.hypotheses.size(); ++j) {
    const Hypothesis& h = explained.hypotheses[j];
    if (h.score <= top) continue;
    const bool mother = h.namedMother() != NOT_SAMPLED;
    const bool father = h.namedFather() != NOT_SAMPLED;
    const bool within = mother && father ? compatible(h.mother, h.father)
                        : mother         ? listed(h.mother)
                        : father         ? listed(h.father)
                                         : true;
    if (!within) continue;
    named = j;
    top = h.score;
  }
  return named;
}

void ExplanationSearch::prepareRows() {
  const std::size_t loci = model.lociCount();
  typed.clear();
  rows.resize(loci);
  shareRows.resize(loci);
  ownCells.resize(loci);
  ownShares.resize(loci);
  heterozygous.resize(loci);
  homozygoteWeight.resize(loci);
  coverLoci.clear();
  for (std::size_t k = 0; k < loci; ++k) {
    const int o1 = sonIndexed[2 * k];
    const int o2 = sonIndexed[2 * k + 1];
    if (o1 == UNTYPED) continue;
    typed.push_back(k);
    std::tie(rows[k], shareRows[k]) = tables.row(k, o1, o2, ownCells[k], ownShares[k]);
    heterozygous[k] = static_cast<char>(o1 != o2);
    if (o1 != o2 && coverLoci.size() < COVER_LOCI) coverLoci.push_back(k);
    homozygoteWeight[k] =
        o1 == o2 && model.nullFrequency(k) > 0 ? model.homozygoteWeight(k, o1) : 1.0;
  }
}

std::size_t ExplanationSearch::entryOf(std::uint32_t parent, bool relative) const {
  if (!relatives) return parent;
  if (parent < mothers) return relative ? mothers + parent : parent;
  return relative ? parent + mothers + fathers : parent + mothers;
}

bool ExplanationSearch::pairOut(std::size_t motherEntry, std::size_t fatherEntry) const {
  // An unsampled relative of an adult is another individual than the adult.
  return mask != nullptr && mask->restrictsPairs() && !relativeAt(motherEntry) &&
         !relativeAt(fatherEntry) &&
         !mask->allowsPair(parentOf(motherEntry), parentOf(fatherEntry));
}

Hypothesis ExplanationSearch::hypothesisOf(std::size_t motherEntry, std::size_t fatherEntry,
                                           double score, double lod) const {
  Hypothesis h;
  h.score = score;
  h.lod = lod;
  if (motherEntry != NOT_SAMPLED) {
    h.mother = parentOf(motherEntry);
    h.motherRelative = relativeAt(motherEntry);
  }
  if (fatherEntry != NOT_SAMPLED) {
    h.father = parentOf(fatherEntry);
    h.fatherRelative = relativeAt(fatherEntry);
  }
  return h;
}

// ln[L(P, 0) / L(0, 0)] and beta(P) of parent row p.
void ExplanationSearch::singles(std::size_t p, double& single, double& beta) const {
  double s = 0;
  double b = 0;
  for (const std::size_t k : typed) {
    const LocusCell& c = rows[k][tables.kind(p, k)];
    s += c.single;
    b += c.beta;
  }
  single = s;
  beta = b;
}

// lod(M, F), as products of a few loci between logs so that nothing underflows.
double ExplanationSearch::pairLod(std::size_t mother, std::size_t father) const {
  const PairProduct p = pairProduct(mother, father);
  return p.sum + std::log(p.product);
}

// lod(M, F) as sum + ln(product): a pair's product can be held against a bar without a log.
ExplanationSearch::PairProduct ExplanationSearch::pairProduct(std::size_t mother,
                                                              std::size_t father) const {
  double sum = 0;
  double product = 1;
  const std::uint32_t motherRow = parentOf(mother);
  const std::uint32_t fatherRow = parentOf(father);
  const bool motherRelative = relativeAt(mother);
  const bool fatherRelative = relativeAt(father);
  // A relative's ratios are the parent's mixed with the population's 1 (parentageModel.h).
  const auto sharesOf = [](const LocusShares& s, bool relative) {
    return relative ? LocusShares{0.5 * (1 + s.x1), 0.5 * (1 + s.x2), 0.5 * (1 + s.c), 0} : s;
  };
  for (const std::size_t k : typed) {
    const LocusShares m = sharesOf(shareRows[k][tables.kind(motherRow, k)], motherRelative);
    const LocusShares f = sharesOf(shareRows[k][tables.kind(fatherRow, k)], fatherRelative);
    const double w = homozygoteWeight[k];
    const double ratio = heterozygous[k] ? 0.5 * (m.x1 * f.x2 + m.x2 * f.x1)
                         : w == 1        ? m.x1 * f.x1
                                  : w * m.x1 * f.x1 + (1 - w) * 0.5 * (m.c * f.x1 + m.x1 * f.c);
    if (ratio < 1e-100) {
      sum += std::log(ratio);
      continue;
    }
    product *= ratio;
    if (product < 1e-200 || product > 1e200) {
      sum += std::log(product);
      product = 1;
    }
  }
  return {sum, product};
}

void ExplanationSearch::everyCandidate() {
  const std::size_t parents = tables.parents();
  singleLods.resize(entries);
  betas.resize(entries);
  // Parent by parent, its typed loci summed in registers in the same order as singles(), two
  // parents at a time and a cell's single and beta as one pair of lanes (each lane adds what a
  // scalar sum would, so the sums are the same to the bit); the tops found on the way. A
  // parent's relative in the same pass, its prior's offset added to its sums.
  typedRows.clear();
  for (const std::size_t k : typed) typedRows.push_back(rows[k]);
  const std::size_t nTyped = typed.size();
  // A candidate the mask leaves out scores -inf alone and bounds every pair it is in at -inf:
  // the walk below never meets it, and the checks here keep it out of the reference too.
  const auto out = [&](std::size_t e) { return mask != nullptr && allowed[parentOf(e)] == 0; };
  double best = logPrior[0][0];
  double topSingle[2] = {-INF, -INF};
  double topBeta[2] = {-INF, -INF};
  const auto cellOf = [](const LocusCell& c) {
    CellSum v;
    std::memcpy(&v, &c, sizeof v);
    return v;
  };
  const auto relativeCellOf = [](const LocusCell& c) {
    CellSum v;
    std::memcpy(&v, &c.relativeSingle, sizeof v);
    return v;
  };
  const auto keepEntry = [&](std::size_t e, CellSum sum) {
    if (out(e)) {
      singleLods[e] = betas[e] = -INF;
      return;
    }
    singleLods[e] = sum[0];
    betas[e] = sum[1];
    const std::size_t side = e < sideMothers ? 0 : 1;
    best = std::max(best, logPrior[1 - side][side] + sum[0]);
    topSingle[side] = std::max(topSingle[side], sum[0]);
    topBeta[side] = std::max(topBeta[side], sum[1]);
  };
  const auto keep = [&](std::size_t p, CellSum sum) {
    const std::size_t e = entryOf(static_cast<std::uint32_t>(p), false);
    keepEntry(e, sum + CellSum{entryOffset[e], entryOffset[e]});  // 0 but for a recorded parent
  };
  if (relatives) {
    for (std::size_t p = 0; p < parents; ++p) {
      const std::uint32_t* a = tables.kindsOf(p);
      CellSum self = {0, 0};
      CellSum relative = {0, 0};
      for (std::size_t j = 0; j < nTyped; ++j) {
        const LocusCell& c = typedRows[j][a[typed[j]]];
        self += cellOf(c);
        relative += relativeCellOf(c);
      }
      keep(p, self);
      const std::size_t e = entryOf(static_cast<std::uint32_t>(p), true);
      keepEntry(e, relative + CellSum{entryOffset[e], entryOffset[e]});
    }
  }
  std::size_t next = relatives ? parents : 0;
  for (; next + 1 < parents; next += 2) {
    const std::uint32_t* a = tables.kindsOf(next);
    const std::uint32_t* b = tables.kindsOf(next + 1);
    CellSum sumA = {0, 0};
    CellSum sumB = {0, 0};
    for (std::size_t j = 0; j < nTyped; ++j) {
      const LocusCell* row = typedRows[j];
      const std::size_t k = typed[j];
      sumA += cellOf(row[a[k]]);
      sumB += cellOf(row[b[k]]);
    }
    keep(next, sumA);
    keep(next + 1, sumB);
  }
  if (next < parents) {
    const std::uint32_t* a = tables.kindsOf(next);
    CellSum sumA = {0, 0};
    for (std::size_t j = 0; j < nTyped; ++j) sumA += cellOf(typedRows[j][a[typed[j]]]);
    keep(next, sumA);
  }
  const auto singleScore = [&](std::size_t e) {
    return (e < sideMothers ? logPrior[1][0] : logPrior[0][1]) + singleLods[e];
  };
  // A single parent negligible against the best so far is so against the final best: the
  // pruned search's weigh leaves it out, and it need not be kept meanwhile.
  const bool everyone = mode == SearchMode::everyone;
  for (std::size_t e = 0; e < entries; ++e) {
    const double score = singleScore(e);
    if (out(e) || (!everyone && score < best - NEGLIGIBLE_LOG)) continue;
    const bool mother = e < sideMothers;
    explained.hypotheses.push_back(hypothesisOf(mother ? e : NOT_SAMPLED, mother ? NOT_SAMPLED : e,
                                                score, singleLods[e] - entryOffset[e]));
  }
  // Fathers alone come after mothers alone in entry order already.
  const double pairPrior = logPrior[1][1];
  pairs.clear();
  if (everyone) {
    // The reference: every hypothesis kept, no bar, and so a delta that is the runner-up's.
    for (std::size_t m = 0; m < sideMothers; ++m) {
      if (out(m)) continue;
      for (std::size_t f = sideMothers; f < entries; ++f) {
        if (out(f) || pairOut(m, f)) continue;
        const double lod = pairLod(m, f);
        explained.hypotheses.push_back(
            hypothesisOf(m, f, pairPrior + entryOffset[m] + entryOffset[f] + lod, lod));
      }
    }
    return;
  }
  // The likeliest pairs are nearly always among the best single parents: scored first, they
  // raise the bar that every other pair's bound must clear.
  seed(0, sideMothers, seedMothers);
  seed(sideMothers, entries, seedFathers);
  for (const std::uint32_t m : seedMothers) {
    for (const std::uint32_t f : seedFathers) {
      if (pairOut(m, f)) continue;
      const double lod = pairLod(m, f);
      const double score = pairPrior + entryOffset[m] + entryOffset[f] + lod;
      pairs.push_back({m, f, score, lod});
      best = std::max(best, score);
    }
  }
  // The best pair first, with a bar that rises with it; then every pair above the bar that
  // the best sets for the posteriors.
  pairsAbove(best, best, true, topSingle, topBeta);
  const double bar =
      std::max(pairBar(best, pairPrior, singleLods, betas, sideMothers, reach), best - keepBelow);
  pairsAbove(best, bar, false, topSingle, topBeta);
  reachHere = reachOf(best, bar);
  keepPairs(bar);
}

// Scores every pair whose bound clears `threshold`; with `raise`, the threshold follows the
// best score met, which then can only be the best pair's.
void ExplanationSearch::pairsAbove(double& best, double threshold, bool raise,
                                   const double topSingle[2], const double topBeta[2]) {
  const double pairPrior = logPrior[1][1];
  // lod(M, F) <= single(M) + beta(F) and <= beta(M) + single(F): a mother, or a father, whose
  // best bound is below the reach can pair with no one.
  motherOrder.clear();
  fatherOrder.clear();
  for (std::size_t m = 0; m < sideMothers; ++m) {
    if (pairPrior + std::min(singleLods[m] + topBeta[1], betas[m] + topSingle[1]) + PAIR_SLACK >=
        threshold) {
      motherOrder.push_back(static_cast<std::uint32_t>(m));
    }
  }
  for (std::size_t f = sideMothers; f < entries; ++f) {
    if (pairPrior + std::min(topSingle[0] + betas[f], topBeta[0] + singleLods[f]) + PAIR_SLACK >=
        threshold) {
      fatherOrder.push_back(static_cast<std::uint32_t>(f));
    }
  }
  std::sort(motherOrder.begin(), motherOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    return singleLods[a] > singleLods[b] || (singleLods[a] == singleLods[b] && a < b);
  });
  // Fathers by either term of the bound: each mother walks the order in which fewer fathers
  // clear it, and checks the other term on the way. Both orders hold what the walk reads.
  const auto descending = [](const std::vector<double>& key) {
    return [&key](std::uint32_t a, std::uint32_t b) {
      return key[a] > key[b] || (key[a] == key[b] && a < b);
    };
  };
  fatherCovers.resize(entries);
  for (const std::uint32_t f : fatherOrder) fatherCovers[f] = coverOf(f);
  fatherBySingle = fatherOrder;
  std::sort(fatherOrder.begin(), fatherOrder.end(), descending(betas));
  std::sort(fatherBySingle.begin(), fatherBySingle.end(), descending(singleLods));
  gather(fatherOrder, byBeta);
  gather(fatherBySingle, bySingle);
  const auto clearing = [](const std::vector<Partner>& order, double Partner::*key, double least) {
    return static_cast<std::size_t>(
        std::partition_point(order.begin(), order.end(),
                             [&](const Partner& f) { return f.*key >= least; }) -
        order.begin());
  };
  double bar = std::exp(threshold - pairPrior - PAIR_SLACK);
  for (const std::uint32_t m : motherOrder) {
    const double single = singleLods[m];
    const double beta = betas[m];
    if (byBeta.empty() || pairPrior + single + byBeta.front().beta + PAIR_SLACK < threshold) break;
    const Cover mother = coverOf(m);
    // Father f can pair with m only if beta(f) >= leastBeta and single(f) >= leastSingle.
    double leastBeta = threshold - pairPrior - single - PAIR_SLACK;
    double leastSingle = threshold - pairPrior - beta - PAIR_SLACK;
    // Scores f with m if the one-sided loci leave its bound above the threshold.
    const auto tryFather = [&](const Partner& f) {
      const double bound = pairPrior + std::min(single + f.beta, beta + f.single) + PAIR_SLACK;
      if (bound + sameSideLog(mother, f.cover) < threshold || pairOut(m, f.row)) return;
      const PairProduct p = pairProduct(m, f.row);
      // Most pairs that pass the bound fall short of the bar; their product tells without a
      // log (the bar a hair lower, so that rounding never drops one the log would keep).
      if (p.sum == 0 && p.product < bar * entryScale[m] * entryScale[f.row]) return;
      const double lod = p.sum + std::log(p.product);
      const double score = pairPrior + entryOffset[m] + entryOffset[f.row] + lod;
      if (score < threshold) return;
      pairs.push_back({m, f.row, score, lod});
      if (score > best) {
        best = score;
        if (raise) {
          threshold = best;
          bar = std::exp(threshold - pairPrior - PAIR_SLACK);
          leastBeta = threshold - pairPrior - single - PAIR_SLACK;
          leastSingle = threshold - pairPrior - beta - PAIR_SLACK;
        }
      }
    };
    if (clearing(byBeta, &Partner::beta, leastBeta) <=
        clearing(bySingle, &Partner::single, leastSingle)) {
      for (const Partner& f : byBeta) {
        if (f.beta < leastBeta) break;
        if (f.single >= leastSingle) tryFather(f);
      }
    } else {
      for (const Partner& f : bySingle) {
        if (f.single < leastSingle) break;
        if (f.beta >= leastBeta) tryFather(f);
      }
    }
  }
}

void ExplanationSearch::gather(const std::vector<std::uint32_t>& order,
                               std::vector<Partner>& into) const {
  into.clear();
  for (const std::uint32_t p : order) into.push_back({betas[p], singleLods[p], fatherCovers[p], p});
}

// Parent row p's one-sided loci: bit level * COVER_LOCI + j for coverLoci[j] one-sided at that
// level or deeper (0 from level 1), in `first` to o1 and in `second` to o2.
ExplanationSearch::Cover ExplanationSearch::coverOf(std::size_t entry) const {
  // Levels 1 to L as bits 0, COVER_LOCI, ..., of locus 0.
  static const std::array<std::uint64_t, SIDE_LEVELS + 1> DEPTH = [] {
    std::array<std::uint64_t, SIDE_LEVELS + 1> depth{};
    for (std::size_t level = 1; level <= SIDE_LEVELS; ++level) {
      depth[level] = depth[level - 1] | std::uint64_t{1} << ((level - 1) * COVER_LOCI);
    }
    return depth;
  }();
  Cover c;
  // A relative's ratios are the parent's mixed with 1: it is given no one-sided locus.
  if (relativeAt(entry)) return c;
  const std::uint32_t p = parentOf(entry);
  for (std::size_t j = 0; j < coverLoci.size(); ++j) {
    const std::size_t k = coverLoci[j];
    const int side = shareRows[k][tables.kind(p, k)].side;
    (side > 0 ? c.first : c.second) |= DEPTH[static_cast<std::size_t>(std::abs(side))] << j;
  }
  return c;
}

// How far below its bounds a pair lies for the loci where both are one-sided to the same allele
// (pairBound.h): SIDE_STEP per level both reach. The bits counted without a popcount
// instruction, which the portable build may lack.
double ExplanationSearch::sameSideLog(const Cover& a, const Cover& b) const {
  std::uint64_t x = (a.first & b.first) | (a.second & b.second);
  if (x == 0) return 0;
  x = x - ((x >> 1) & 0x5555555555555555U);
  x = (x & 0x3333333333333333U) + ((x >> 2) & 0x3333333333333333U);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fU;
  return sideStep * static_cast<double>((x * 0x0101010101010101U) >> 56);
}

// The SEEDS parent rows of [from, to) with the highest single lods, the first on a tie.
void ExplanationSearch::seed(std::size_t from, std::size_t to,
                             std::vector<std::uint32_t>& top) const {
  top.clear();
  // What a row must beat to join a full top: most rows fail this one test.
  double least = -INF;
  for (std::size_t p = from; p < to; ++p) {
    const double single = singleLods[p];
    if (single == -INF) continue;  // left out by the mask
    if (top.size() == SEEDS && single <= least) continue;
    if (top.size() == SEEDS) top.pop_back();
    std::size_t at = top.size();
    while (at > 0 && singleLods[top[at - 1]] < single) --at;
    top.insert(top.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint32_t>(p));
    if (top.size() == SEEDS) least = singleLods[top.back()];
  }
}

// The pairs at or above `threshold`, by mother and then father, each once.
void ExplanationSearch::keepPairs(double threshold) {
  const auto before = [](const Hypothesis& a, const Hypothesis& b) {
    return a.mother < b.mother || (a.mother == b.mother && a.father < b.father);
  };
  std::sort(pairs.begin(), pairs.end(), before);
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    const Hypothesis& h = pairs[j];
    if (j > 0 && !before(pairs[j - 1], h)) continue;  // a seed met again
    if (h.score >= threshold) {
      explained.hypotheses.push_back(hypothesisOf(h.mother, h.father, h.score, h.lod));
    }
  }
}
