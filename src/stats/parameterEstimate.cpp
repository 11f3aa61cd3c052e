// estimateParameters (stats/bestTrio.h): the parameters at the maximum of the offspring's
// marginal likelihood (stats/parentageModel.h), each round over the explanations the search keeps
// at the last round's values.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "assign/cohort.h"
#include "model/parallel.h"
#include "stats/bestTrio.h"
#include "stats/candidateMask.h"
#include "stats/explanationSearch.h"
#include "stats/knownParent.h"

namespace {

// Offspring used at most, searches at most, and when a round's change counts as settled.
constexpr std::size_t FIT_OFFSPRING = 3000;
constexpr int FIT_ROUNDS = 30;
constexpr double SHARE_STEP = 5e-4;
constexpr double ERROR_STEP = 0.02;  // relative
constexpr double SHAPE_STEP = 0.005;
// Within one round: coordinate cycles at most, and the shares' EM steps at most and its stop.
constexpr int CYCLES = 2;
constexpr int SHARE_ITERATIONS = 500;
constexpr double SHARE_TOLERANCE = 1e-7;
// The bounds of each parameter; estimates stay off the edges, where a prior of 0 could never move
// again.
constexpr double SHARE_FLOOR = 1e-3;
constexpr double ERROR_FLOOR = 1e-5;
constexpr double ERROR_CEILING = 0.25;
constexpr double SHIFT_FLOOR = 1e-3;
constexpr double SHIFT_CEILING = 0.999;
constexpr double DECAY_FLOOR = 1e-3;
constexpr double DECAY_CEILING = 0.9;
// Golden-section tolerances: on ln E, on logit s and on ln r; and how far either way of its value
// each search looks (a value found at the window's edge is looked past in the next cycle).
constexpr double ERROR_TOLERANCE = 1e-2;
constexpr double SHAPE_TOLERANCE = 5e-2;
constexpr double FIRST_WINDOW = 1.0;
constexpr double WINDOW = 0.3;
// Beta priors on s and on r worth this many misreads at the start's values: they keep the tail's
// shape where a cohort shows too few misreads to tell, and weigh nothing against many.
constexpr double SHAPE_PSEUDO_MISREADS = 5;
// A Beta prior on E worth this many reads at the start's rate (parentageModel.h): a few
// offspring typed at a few loci cannot push the rate to its ceiling, and a cohort's tens of
// thousands of reads outweigh it.
constexpr double ERROR_PSEUDO_READS = 200;
// A Beta prior on each share worth this many offspring at the start's share: it holds a handful of
// offspring near it and weighs nothing against a cohort.
constexpr double SHARE_PSEUDO_OFFSPRING = 10;
// An explanation this far below its offspring's best at the search's values is not carried into
// the round: it cannot weigh at values the round can reach without a new search.
constexpr double KEEP_BELOW_BEST = 12;
// A likelihood that moves less than this over a whole range has nothing to say of the parameter.
constexpr double FLAT = 1e-9;

// Of an explanation, what each side names: a parent (its slot among the offspring's parents) or
// nobody.
constexpr std::uint32_t NOBODY = NOT_SAMPLED;
struct Member {
  std::uint32_t mother = NOBODY;
  std::uint32_t father = NOBODY;
};

// Where the relatives' shares start: a relative is nearly as likely as its candidate, so a start
// at 0 could not tell them apart from nothing.
constexpr double RELATIVE_START = 0.1;

// What a side of an explanation names, as its prior sees it: 0 not sampled (unrelated), 1 a
// candidate, 2 a candidate's relative, 3 the offspring's recorded parent (stats/knownParent.h).
// An explanation's kind is its mother's side's times SIDE_KINDS plus its father's: the priors
// depend on nothing else, so the shares move over each kind's summed likelihood, not over each
// explanation.
constexpr int SIDE_KINDS = 4;
constexpr int KINDS = SIDE_KINDS * SIDE_KINDS;
int motherKind(int kind) { return kind / SIDE_KINDS; }
int fatherKind(int kind) { return kind % SIDE_KINDS; }

// A side's ln prior by its kind; the recorded parent's offset comes on top (Records).
struct SidePriors {
  double of[SIDE_KINDS];
  SidePriors(double u, double q, std::size_t n) {
    const double count = static_cast<double>(std::max<std::size_t>(n, 1));
    of[0] = std::log(std::max(u * (1 - q), 1e-300));
    of[1] = std::log(std::max((1 - u) / count, 1e-300));
    of[2] = std::log(std::max(u * q / count, 1e-300));
    of[3] = of[1];
  }
};
int sideKind(std::uint32_t parent, bool relative, std::uint32_t record) {
  if (parent == NOT_SAMPLED) return 0;
  if (relative) return 2;
  return parent == record ? 3 : 1;
}

// q of one side from its expected relatives and unsampled (relatives included) over the
// offspring, with a Beta prior worth SHARE_PSEUDO_OFFSPRING unsampled offspring at the start.
double relativeShare(double relatives, double unsampled, double pseudo) {
  return std::clamp((relatives + pseudo * RELATIVE_START) / (unsampled + pseudo), 1e-3, 1 - 1e-3);
}

struct Son {
  IndexedGenotype genotype;
  double base = 0;  // ln L(0, 0)
  // The candidates of each side the offspring may take: with a mask, its own; else every one.
  std::size_t mothers = 0;
  std::size_t fathers = 0;
  std::vector<std::uint32_t> parents;  // the parent rows its explanations name, each once
  // Its explanations by kind: kind c holds explanations [first[c], first[c + 1]).
  std::vector<Member> explanations;
  std::uint32_t first[KINDS + 1] = {};
  // ln sum of e^lod over each kind's explanations at the last error model scored (-inf: none).
  double kindLod[KINDS] = {};
  std::uint32_t knownMother = NO_RECORD;  // CandidateMask::knownMothers
  std::uint32_t knownFather = NO_RECORD;
};

// One offspring's recorded parents at p (stats/knownParent.h): what a side's kind adds to its ln
// prior, and the share of the posterior naming the record that has it right.
struct Records {
  std::uint32_t record[2];
  double offset[2] = {0, 0};
  double count = 0;
  Records(const Son& son, const ModelParameters& p) : record{son.knownMother, son.knownFather} {
    const double u[2] = {p.unsampledMothers, p.unsampledFathers};
    const double q[2] = {p.relativeMothers, p.relativeFathers};
    const std::size_t n[2] = {son.mothers, son.fathers};
    for (int side = 0; side < 2; ++side) {
      offset[side] = recordLogOffset(record[side], p.mislabel, u[side], q[side], n[side]);
      count += record[side] != NO_RECORD;
    }
  }
  // Whether a side of kind `kind` names its record: the recorded parent, or "not sampled" for
  // one never typed.
  bool names(int side, int kind) const {
    if (record[side] == NO_RECORD) return false;
    return record[side] == UNTYPED_RECORD ? kind == 0 : kind == 3;
  }
  double offsetOf(int kind) const {
    return (names(0, motherKind(kind)) ? offset[0] : 0) +
           (names(1, fatherKind(kind)) ? offset[1] : 0);
  }
  // The expected right records of an explanation of this kind, of the `count` the offspring has.
  double rightOf(int kind) const {
    return (names(0, motherKind(kind)) ? recordRightShare(offset[0]) : 0) +
           (names(1, fatherKind(kind)) ? recordRightShare(offset[1]) : 0);
  }
};

double logit(double x) { return std::log(x / (1 - x)); }

// ln of the Beta priors on E, s and r.
double modelPrior(const ModelParameters& p) {
  const ModelParameters start;
  const auto beta = [](double x, double mean, double weight) {
    return weight * (mean * std::log(x) + (1 - mean) * std::log(1 - x));
  };
  return beta(p.error, start.error, ERROR_PSEUDO_READS) +
         beta(p.shiftShare, start.shiftShare, SHAPE_PSEUDO_MISREADS) +
         beta(p.shiftDecay, start.shiftDecay, SHAPE_PSEUDO_MISREADS);
}
double logistic(double y) { return 1 / (1 + std::exp(-y)); }

// Where in [lo, hi] f is largest, to within `tolerance`, f taken as unimodal there (golden-section
// search), with its value; `start`, which f(start) gives, where nothing beats it. A flat f keeps
// the start.
template <typename F>
std::pair<double, double> largest(const F& f, double lo, double hi, double tolerance, double start,
                                  double atStart) {
  const double golden = (std::sqrt(5.0) - 1) / 2;
  double a = lo;
  double b = hi;
  double c = b - golden * (b - a);
  double d = a + golden * (b - a);
  double fc = f(c);
  double fd = f(d);
  double low = std::min({fc, fd, atStart});
  double high = std::max({fc, fd, atStart});
  while (b - a > tolerance) {
    if (fc >= fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - golden * (b - a);
      fc = f(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + golden * (b - a);
      fd = f(d);
    }
    low = std::min({low, fc, fd});
    high = std::max({high, fc, fd});
  }
  const std::pair<double, double> best = fc >= fd ? std::pair{c, fc} : std::pair{d, fd};
  if (high - low < FLAT || best.second <= atStart) return {start, atStart};
  return best;
}

// The fit's state: the offspring it uses, the explanations each round carries and the cohort's
// candidate counts. The lods depend on the error model alone, so the shares move over them
// without a lod computed again.
class Fit {
 public:
  Fit(const Cohort& cohortOf, const std::vector<LocusAlleles>& lociOf, const ModelOptions& given,
      unsigned threadsOf, const CandidateMask* maskOf)
      : mask(maskOf),
        cohort(cohortOf),
        loci(lociOf),
        options(given),
        threads(threadsOf),
        mothers(cohortOf.mothers),
        fathers(cohortOf.parents.size() - cohortOf.mothers),
        sons(std::min(cohortOf.sonCount(), FIT_OFFSPRING)) {}

  Estimate run(const ModelParameters& from) {
    Estimate estimate;
    ModelParameters p = from;
    for (estimate.rounds = 1; estimate.rounds <= FIT_ROUNDS; ++estimate.rounds) {
      search(p);
      ModelParameters next = p;
      estimate.logLikelihood = round(next, estimate.rounds == 1 ? FIRST_WINDOW : WINDOW);
      const bool settled = std::fabs(next.unsampledMothers - p.unsampledMothers) < SHARE_STEP &&
                           std::fabs(next.unsampledFathers - p.unsampledFathers) < SHARE_STEP &&
                           std::fabs(next.relativeMothers - p.relativeMothers) < SHARE_STEP &&
                           std::fabs(next.relativeFathers - p.relativeFathers) < SHARE_STEP &&
                           std::fabs(next.error - p.error) < ERROR_STEP * p.error &&
                           std::fabs(next.shiftShare - p.shiftShare) < SHAPE_STEP &&
                           std::fabs(next.shiftDecay - p.shiftDecay) < SHAPE_STEP &&
                           std::fabs(next.mislabel - p.mislabel) < SHARE_STEP;
      p = next;
      if (settled) {
        estimate.converged = true;
        break;
      }
    }
    estimate.rounds = std::min(estimate.rounds, FIT_ROUNDS);
    estimate.parameters = p;
    estimate.offspring = sons.size();
    return estimate;
  }

 private:
  // Every used offspring's explanations at p, by kind, and ln L(0, 0); then their lods.
  void search(const ModelParameters& p) {
    frequencies = unreadFrequencies(loci, p);
    const ParentageModel model(frequencies, p);
    const LocusTables tables(cohort, model);
    if (genotypes.empty()) {
      genotypes.reserve(tables.parents());
      for (std::size_t q = 0; q < tables.parents(); ++q) genotypes.push_back(tables.genotype(q));
    }
    const std::size_t all = cohort.sonCount();
    const Restriction masked{nullptr, nullptr, mask};
    overOffspring(sons.size(), cohort, model, tables, mask != nullptr ? &masked : nullptr,
                  SearchMode::pruned, threads, [&](ExplanationSearch& s, std::size_t j) {
                    const std::size_t i = j * all / sons.size();
                    Son& son = sons[j];
                    son.mothers = mothers;
                    son.fathers = fathers;
                    if (mask != nullptr) {
                      son.mothers = son.fathers = 0;
                      for (std::size_t q = 0; q < mothers + fathers; ++q) {
                        (q < mothers ? son.mothers : son.fathers) += mask->allows(i, q);
                      }
                      son.mothers = std::max<std::size_t>(son.mothers, 1);
                      son.fathers = std::max<std::size_t>(son.fathers, 1);
                    }
                    if (mask != nullptr && !mask->knownMothers.empty()) {
                      son.knownMother = mask->knownMothers[i];
                      son.knownFather = mask->knownFathers[i];
                    }
                    s.keepWithin(KEEP_BELOW_BEST);
                    keep(s.explain(i), son);
                    son.genotype = s.son();
                  });
    score(p);
  }

  // The explanations within KEEP_BELOW_BEST of the best, sorted by kind, each side's parent as a
  // slot of son.parents.
  static void keep(const Explained& e, Son& son) {
    const auto kindOf = [&](const Hypothesis& h) {
      return SIDE_KINDS * sideKind(h.mother, h.motherRelative, son.knownMother) +
             sideKind(h.father, h.fatherRelative, son.knownFather);
    };
    const double bar = e.hypotheses[e.best].score - KEEP_BELOW_BEST;
    son.parents.clear();
    std::uint32_t count[KINDS] = {};
    for (const Hypothesis& h : e.hypotheses) {
      if (h.score < bar) continue;
      ++count[kindOf(h)];
      if (h.mother != NOT_SAMPLED) son.parents.push_back(h.mother);
      if (h.father != NOT_SAMPLED) son.parents.push_back(h.father);
    }
    std::sort(son.parents.begin(), son.parents.end());
    son.parents.erase(std::unique(son.parents.begin(), son.parents.end()), son.parents.end());
    son.first[0] = 0;
    for (int c = 0; c < KINDS; ++c) son.first[c + 1] = son.first[c] + count[c];
    son.explanations.resize(son.first[KINDS]);
    std::uint32_t next[KINDS];
    std::copy(son.first, son.first + KINDS, next);
    const auto slot = [&](std::uint32_t row) {
      if (row == NOT_SAMPLED) return NOBODY;
      return static_cast<std::uint32_t>(
          std::lower_bound(son.parents.begin(), son.parents.end(), row) - son.parents.begin());
    };
    for (const Hypothesis& h : e.hypotheses) {
      if (h.score < bar) continue;
      son.explanations[next[kindOf(h)]++] = {slot(h.mother), slot(h.father)};
    }
  }

  static double base(const ParentageModel& model, const IndexedGenotype& g) {
    double sum = 0;
    for (std::size_t k = 0; k < model.lociCount(); ++k) {
      const int o1 = g[2 * k];
      const int o2 = g[2 * k + 1];
      if (o1 == UNTYPED) continue;
      const double u1 = model.unrelated(k, o1);
      sum += o1 != o2 ? std::log(2 * u1 * model.unrelated(k, o2))
                      : std::log(u1 * (u1 + 2 * model.nullFrequency(k)));
    }
    return sum;
  }

  // What one side passes on at a typed locus of the offspring (o1, o2): e(o1), e(o2) and z.
  struct Passed {
    double e1 = 0;
    double e2 = 0;
    double z = 0;
  };
  // Per thread: the offspring's typed loci, and what each side it names passes at each.
  struct Scratch {
    std::vector<std::size_t> typed;
    std::vector<double> denominators;  // L_k(0, 0) / 2 or its homozygous form, per typed locus
    std::vector<Passed> unsampled;     // per typed locus
    std::vector<Passed> passed;        // [(slot * 2 + relative) * typed + locus]
    std::vector<double> lods;
  };

  // The lods of one offspring's explanations as ParentageModel::locusRatio gives them, with what
  // each parent and its relative pass on computed once per locus, not once per explanation; and
  // one log per few loci, not one per locus, the ratios multiplied while the product stays well
  // inside a double. Sums each kind's e^lod into son.kindLod.
  static void scoreSon(const ParentageModel& model, const std::vector<IndexedGenotype>& genotypes,
                       Son& son, Scratch& s) {
    const IndexedGenotype& g = son.genotype;
    s.typed.clear();
    s.denominators.clear();
    s.unsampled.clear();
    for (std::size_t k = 0; k < model.lociCount(); ++k) {
      const int o1 = g[2 * k];
      const int o2 = g[2 * k + 1];
      if (o1 == UNTYPED) continue;
      s.typed.push_back(k);
      const double v = model.nullFrequency(k);
      const double m1 = model.unrelated(k, o1);
      const double m2 = model.unrelated(k, o2);
      s.denominators.push_back(o1 == o2 && v > 0 ? m1 * (m1 + 2 * v) : m1 * m2);
      s.unsampled.push_back({m1, m2, v});
    }
    const std::size_t typed = s.typed.size();
    s.passed.resize(son.parents.size() * 2 * typed);
    for (std::size_t slot = 0; slot < son.parents.size(); ++slot) {
      const std::int16_t* parent = genotypes[son.parents[slot]].data();
      Passed* own = s.passed.data() + slot * 2 * typed;
      Passed* relative = own + typed;
      for (std::size_t t = 0; t < typed; ++t) {
        const std::size_t k = s.typed[t];
        const int g1 = parent[2 * k];
        const int g2 = parent[2 * k + 1];
        const Passed& u = s.unsampled[t];
        // ParentageModel::transmitted and transmittedNull, inline: these are most of the work
        // where every candidate's relative is among the explanations.
        const int o1 = g[2 * k];
        const int o2 = g[2 * k + 1];
        if (g1 == UNTYPED || g2 == UNTYPED) {
          own[t] = u;
        } else if (g1 == g2 && u.z > 0) {
          const double z = u.z / (model.unrelated(k, g1) + 2 * u.z);
          own[t] = {(1 - z) * model.fromTyped(k, g1, o1), (1 - z) * model.fromTyped(k, g1, o2), z};
        } else {
          own[t] = {0.5 * (model.fromTyped(k, g1, o1) + model.fromTyped(k, g2, o1)),
                    0.5 * (model.fromTyped(k, g1, o2) + model.fromTyped(k, g2, o2)), 0};
        }
        relative[t] = {0.5 * (own[t].e1 + u.e1), 0.5 * (own[t].e2 + u.e2), 0.5 * (own[t].z + u.z)};
      }
    }
    const auto sideOf = [&](std::uint32_t slot, int kind) {
      if (kind == 0) return s.unsampled.data();
      // The recorded parent passes on as any candidate does.
      return s.passed.data() + (slot * 2 + (kind == 2 ? 1 : 0)) * typed;
    };
    constexpr double LOW = 1e-150;
    constexpr double HIGH = 1e150;
    constexpr double FLOOR = 1e-300;
    for (int c = 0; c < KINDS; ++c) {
      const std::uint32_t from = son.first[c];
      const std::uint32_t to = son.first[c + 1];
      if (from == to) {
        son.kindLod[c] = -HUGE_VAL;
        continue;
      }
      s.lods.clear();
      double top = -HUGE_VAL;
      for (std::uint32_t h = from; h < to; ++h) {
        const Passed* mother = sideOf(son.explanations[h].mother, motherKind(c));
        const Passed* father = sideOf(son.explanations[h].father, fatherKind(c));
        double sum = 0;
        double product = 1;
        for (std::size_t t = 0; t < typed; ++t) {
          const std::size_t k = s.typed[t];
          const Passed& m = mother[t];
          const Passed& f = father[t];
          double ratio = m.e1 * f.e2;
          if (g[2 * k] != g[2 * k + 1]) {
            ratio = 0.5 * (ratio + m.e2 * f.e1);
          } else if (s.unsampled[t].z > 0) {
            ratio += m.z * f.e1 + m.e1 * f.z;
          }
          product *= std::max(ratio / s.denominators[t], FLOOR);
          if (product < LOW || product > HIGH) {
            sum += std::log(product);
            product = 1;
          }
        }
        const double lod = sum + std::log(product);
        s.lods.push_back(lod);
        top = std::max(top, lod);
      }
      double total = 0;
      for (const double lod : s.lods) total += std::exp(lod - top);
      son.kindLod[c] = top + std::log(total);
    }
  }

  // The lods and bases at p's error model, with the round's frequencies.
  void score(const ModelParameters& p) {
    const ParentageModel model(frequencies, p);
    constexpr std::size_t BLOCKS_PER_THREAD = 4;
    const BlockSplit split(sons.size(), threads, BLOCKS_PER_THREAD);
    if (split.blocks == 0) return;
    std::vector<Scratch> scratch(split.threads);
    inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned worker) {
      for (std::size_t j = split.first(block); j < split.first(block + 1); ++j) {
        Son& son = sons[j];
        son.base = base(model, son.genotype);
        scoreSon(model, genotypes, son, scratch[worker]);
      }
    });
  }

  // ln of the offspring's marginal likelihood at p's shares, over the lods as they stand; with
  // `expected`, each side's expected count of "not sampled" (a relative included) and of a
  // relative, as {mothers, fathers, mothers' relatives, fathers' relatives}, then the expected
  // wrong records and the records (stats/knownParent.h).
  double marginal(const ModelParameters& p, double* expected = nullptr) const {
    SidePriors motherPrior(p.unsampledMothers, p.relativeMothers, mothers);
    SidePriors fatherPrior(p.unsampledFathers, p.relativeFathers, fathers);
    std::size_t counted[2] = {mothers, fathers};  // the candidate counts the priors are for
    const auto priorsFor = [&](std::size_t m, std::size_t f) {
      if (counted[0] == m && counted[1] == f) return;
      motherPrior = SidePriors(p.unsampledMothers, p.relativeMothers, m);
      fatherPrior = SidePriors(p.unsampledFathers, p.relativeFathers, f);
      counted[0] = m;
      counted[1] = f;
    };
    double sum = 0;
    for (const Son& son : sons) {
      // As the search priced it: a masked offspring's priors count its own candidates.
      priorsFor(son.mothers, son.fathers);
      const Records records(son, p);
      double scores[KINDS];
      double top = -HUGE_VAL;
      for (int c = 0; c < KINDS; ++c) {
        scores[c] = motherPrior.of[motherKind(c)] + fatherPrior.of[fatherKind(c)] + son.kindLod[c] +
                    records.offsetOf(c);
        top = std::max(top, scores[c]);
      }
      double total = 0;
      double counts[5] = {0, 0, 0, 0, 0};
      for (int c = 0; c < KINDS; ++c) {
        if (son.kindLod[c] == -HUGE_VAL) continue;
        const double w = std::exp(scores[c] - top);
        const int mother = motherKind(c);
        const int father = fatherKind(c);
        total += w;
        counts[4] += w * records.rightOf(c);
        if (mother == 0 || mother == 2) counts[0] += w;
        if (father == 0 || father == 2) counts[1] += w;
        if (mother == 2) counts[2] += w;
        if (father == 2) counts[3] += w;
      }
      sum += son.base + top + std::log(total);
      if (expected != nullptr) {
        for (int c = 0; c < 4; ++c) expected[c] += counts[c] / total;
        expected[4] += records.count - counts[4] / total;
        expected[5] += records.count;
      }
    }
    return sum;
  }

  // EM for the shares that are not given, over the lods as they stand (Dempster, Laird and Rubin
  // 1977: the share is the mean posterior of "not sampled"); returns the marginal at the end.
  double shares(ModelParameters& p) const {
    const bool freeMothers = !options.unsampledMothers && mothers > 0;
    const bool freeFathers = !options.unsampledFathers && fathers > 0;
    const ModelParameters start;
    const double n = static_cast<double>(sons.size()) + SHARE_PSEUDO_OFFSPRING;
    const auto step = [&](double unsampled, double prior) {
      return std::clamp((unsampled + SHARE_PSEUDO_OFFSPRING * prior) / n, SHARE_FLOOR,
                        1 - SHARE_FLOOR);
    };
    const bool freeRelatives[2] = {!options.relativeMothers && mothers > 0,
                                   !options.relativeFathers && fathers > 0};
    const bool freeMislabel = !options.mislabel && anyRecords();
    const bool anyFree =
        freeMothers || freeFathers || freeRelatives[0] || freeRelatives[1] || freeMislabel;
    for (int i = 0; i < SHARE_ITERATIONS && anyFree; ++i) {
      double expected[6] = {0, 0, 0, 0, 0, 0};
      marginal(p, expected);
      const double um =
          freeMothers ? step(expected[0], start.unsampledMothers) : p.unsampledMothers;
      const double uf =
          freeFathers ? step(expected[1], start.unsampledFathers) : p.unsampledFathers;
      const double qm = freeRelatives[0]
                            ? relativeShare(expected[2], expected[0], SHARE_PSEUDO_OFFSPRING)
                            : p.relativeMothers;
      const double qf = freeRelatives[1]
                            ? relativeShare(expected[3], expected[1], SHARE_PSEUDO_OFFSPRING)
                            : p.relativeFathers;
      const double m = freeMislabel ? mislabelStep(expected[4], expected[5]) : p.mislabel;
      const bool settled = std::fabs(um - p.unsampledMothers) < SHARE_TOLERANCE &&
                           std::fabs(uf - p.unsampledFathers) < SHARE_TOLERANCE &&
                           std::fabs(qm - p.relativeMothers) < SHARE_TOLERANCE &&
                           std::fabs(qf - p.relativeFathers) < SHARE_TOLERANCE &&
                           std::fabs(m - p.mislabel) < SHARE_TOLERANCE;
      p.mislabel = m;
      p.unsampledMothers = um;
      p.unsampledFathers = uf;
      p.relativeMothers = qm;
      p.relativeFathers = qf;
      if (settled) break;
    }
    return marginal(p);
  }

  bool anyRecords() const {
    return std::any_of(sons.begin(), sons.end(), [](const Son& son) {
      return son.knownMother != NO_RECORD || son.knownFather != NO_RECORD;
    });
  }

  // One round over the explanations of the last search: the shares by EM, then each free
  // parameter of the error model in turn at the marginal's largest, until a cycle moves none of
  // them. Returns the marginal at p, now the round's values.
  double round(ModelParameters& p, double window) {
    double best = shares(p) + modelPrior(p);
    struct Coordinate {
      bool free;
      double ModelParameters::*field;
      double (*to)(double);
      double (*from)(double);
      double lo, hi, tolerance;
    };
    const auto ln = [](double x) { return std::log(x); };
    const auto exp = [](double y) { return std::exp(y); };
    const Coordinate coordinates[] = {
        {!options.error, &ModelParameters::error, ln, exp, std::log(ERROR_FLOOR),
         std::log(ERROR_CEILING), ERROR_TOLERANCE},
        {!options.shiftShare, &ModelParameters::shiftShare, logit, logistic, logit(SHIFT_FLOOR),
         logit(SHIFT_CEILING), SHAPE_TOLERANCE},
        {!options.shiftDecay, &ModelParameters::shiftDecay, ln, exp, std::log(DECAY_FLOOR),
         std::log(DECAY_CEILING), SHAPE_TOLERANCE}};
    bool scored = true;  // the lods are p's
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
      bool moved = false;
      for (const Coordinate& c : coordinates) {
        if (!c.free) continue;
        if (!scored) {
          score(p);
          scored = true;
        }
        const double start = c.to(p.*c.field);
        ModelParameters trial = p;
        const auto at = [&](double y) {
          trial.*c.field = c.from(y);
          score(trial);
          return marginal(trial) + modelPrior(trial);
        };
        const double lo = std::max(c.lo, start - window);
        const double hi = std::min(c.hi, start + window);
        const auto [y, value] = largest(at, lo, hi, c.tolerance, start, best);
        scored = false;
        if (y == start) continue;
        moved = moved || std::fabs(y - start) > 2 * c.tolerance;
        p.*c.field = c.from(y);
        best = value;
      }
      if (!scored) {
        score(p);
        scored = true;
      }
      best = shares(p) + modelPrior(p);
      if (!moved) break;
    }
    if (!scored) score(p);
    return best;
  }

  const CandidateMask* mask;
  const Cohort& cohort;
  const std::vector<LocusAlleles>& loci;
  const ModelOptions& options;
  unsigned threads;
  std::size_t mothers;
  std::size_t fathers;
  std::vector<Son> sons;
  std::vector<IndexedGenotype> genotypes;  // by parent row
  // The true frequencies at the search's values, which the round keeps: they move little with the
  // error model, and the next round's search takes them from its own values.
  std::vector<LocusAlleles> frequencies;
};

// The chance that a chi-square of `df` (1 to 3) degrees of freedom reaches x.
double chiSquareTail(double x, int df) {
  if (x <= 0) return 1;
  const double pi = std::acos(-1.0);
  switch (df) {
    case 1:
      return std::erfc(std::sqrt(x / 2));
    case 2:
      return std::exp(-x / 2);
    default:
      return std::erfc(std::sqrt(x / 2)) + std::sqrt(2 * x / pi) * std::exp(-x / 2);
  }
}

// The p-value below which the relatives' shares are kept.
constexpr double RELATIVES_KEPT = 0.01;

}  // namespace

Estimate estimateParameters(const Cohort& cohort, const std::vector<LocusAlleles>& loci,
                            const ModelOptions& options, unsigned threads, bool checkGiven,
                            const CandidateMask* mask) {
  ModelParameters p;
  if (options.error) p.error = *options.error;
  if (options.unsampledMothers) p.unsampledMothers = *options.unsampledMothers;
  if (options.unsampledFathers) p.unsampledFathers = *options.unsampledFathers;
  if (options.shiftShare) p.shiftShare = *options.shiftShare;
  if (options.shiftDecay) p.shiftDecay = *options.shiftDecay;
  p.relativeMothers = options.relativeMothers.value_or(RELATIVE_START);
  p.relativeFathers = options.relativeFathers.value_or(RELATIVE_START);
  p.nulls = options.nulls;
  p.mislabel = options.mislabel.value_or(MISLABEL_START);
  const bool recorded = mask != nullptr && !mask->knownMothers.empty();
  const bool allGiven = options.error && options.unsampledMothers && options.unsampledFathers &&
                        options.shiftShare && options.shiftDecay && options.relativeMothers &&
                        options.relativeFathers && (options.mislabel || !recorded);
  if (cohort.sonCount() == 0 || (allGiven && !checkGiven)) {
    Estimate estimate;
    estimate.parameters = p;
    estimate.converged = true;
    return estimate;
  }
  Estimate estimate = Fit(cohort, loci, options, threads, mask).run(p);
  // A candidate's relative enters every bound of the search, and weighing every candidate's
  // relative costs the search a hundredfold on thousands of candidates: the relatives' shares
  // are kept only where they raise the likelihood beyond chance (a likelihood-ratio test at
  // RELATIVES_KEPT against both shares at 0).
  bool unrelatedKept = false;
  if (!options.relativeMothers && !options.relativeFathers) {
    ModelOptions unrelated = options;
    unrelated.relativeMothers = 0;
    unrelated.relativeFathers = 0;
    ModelParameters start = p;
    start.relativeMothers = 0;
    start.relativeFathers = 0;
    Estimate without = Fit(cohort, loci, unrelated, threads, mask).run(start);
    if (chiSquareTail(2 * (estimate.logLikelihood - without.logLikelihood), 2) >= RELATIVES_KEPT) {
      without.rounds += estimate.rounds;
      estimate = without;
      unrelatedKept = true;
    }
  }
  const int given = (options.error ? 1 : 0) + (options.unsampledMothers ? 1 : 0) +
                    (options.unsampledFathers ? 1 : 0);
  if (checkGiven && given > 0) {
    ModelOptions none;
    none.relativeMothers = unrelatedKept ? 0 : options.relativeMothers;
    none.relativeFathers = unrelatedKept ? 0 : options.relativeFathers;
    none.shiftShare = options.shiftShare;
    none.shiftDecay = options.shiftDecay;
    none.nulls = options.nulls;
    ModelParameters start;
    start.nulls = options.nulls;
    start.relativeMothers = p.relativeMothers;
    start.relativeFathers = p.relativeFathers;
    const Estimate free = Fit(cohort, loci, none, threads, mask).run(start);
    GivenCheck check;
    check.free = free.parameters;
    check.degrees = given;
    check.statistic = std::max(0.0, 2 * (free.logLikelihood - estimate.logLikelihood));
    check.pValue = chiSquareTail(check.statistic, given);
    estimate.check = check;
  }
  return estimate;
}
