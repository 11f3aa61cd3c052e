#include "stats/bestTrio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "assign/cohort.h"
#include "model/candidates.h"
#include "model/parallel.h"
#include "model/trios.h"

namespace {

// Blocks per thread: enough that uneven offspring even out.
constexpr std::size_t BLOCKS_PER_THREAD = 8;
// Best single parents of each sex whose pairs are scored before any bound is used.
constexpr std::size_t SEEDS = 4;
// Floating sums may put a pair a hair above its bound; the bound gives it this much room.
constexpr double SLACK = 1e-6;
// A locus table of more cells than this is not kept; its rows are made per offspring.
constexpr std::size_t TABLE_CELLS = std::size_t{1} << 18;
// EM: offspring per round at most, rounds at most, and when to stop.
constexpr std::size_t EM_OFFSPRING = 3000;
constexpr int EM_ROUNDS = 60;
constexpr double EM_SHARE_STEP = 5e-4;
constexpr double EM_ERROR_STEP = 0.005;  // relative
// EM keeps estimates off the edges, where a prior of 0 could never move again.
constexpr double SHARE_FLOOR = 1e-3;
// Beta priors on the shares and the error rate, as pseudo-counts: they hold a handful of
// offspring near the starting values and weigh nothing against a cohort.
constexpr double SHARE_PSEUDO_OFFSPRING = 10;
constexpr double ERROR_PSEUDO_ALLELES = 1000;
constexpr double ERROR_FLOOR = 1e-5;
constexpr double ERROR_CEILING = 0.25;
// Hypotheses below this posterior do not weigh in the error rate's expectation.
constexpr double EM_WEIGHT_FLOOR = 1e-6;
constexpr double TINY = 1e-300;
constexpr double INF = std::numeric_limits<double>::infinity();
// The pairs left out of the posteriors weigh less than e^-TARGET of the best, all told.
const double TARGET = std::log(1e6);
// In the bar's bounds a term further than this below the largest counts as if at this edge.
constexpr double FAR = 20;

std::size_t genotypeKey(int a, int b) {
  const auto lo = static_cast<std::size_t>(std::min(a, b));
  const auto hi = static_cast<std::size_t>(std::max(a, b));
  return hi * (hi + 1) / 2 + lo;
}

// For one offspring genotype and one parent genotype at a locus: the single-parent term
// ln[L_k(P, 0) / L_k(0, 0)], the bound term ln max(x_1, x_2), and x_j = e_P(o_j) / m(o_j).
struct Cell {
  double single = 0;
  double beta = 0;
};
// With a null allele, c = z / v of the parent (parentageModel.h); 1 for an untyped parent.
struct Shares {
  double x1 = 1;
  double x2 = 1;
  double c = 1;
};

// What every offspring reuses: the parents as allele indices, and per locus the cells of every
// offspring genotype with every parent genotype seen at that locus.
class Tables {
 public:
  Tables(const Cohort& cohortOf, const ParentageModel& modelOf) : model(modelOf) {
    const std::size_t loci = model.lociCount();
    parentCount = cohortOf.parents.size();
    genotypes.reserve(parentCount);
    for (const Progenitor& p : cohortOf.parents) genotypes.push_back(model.indexed(p.genotype()));
    parentKinds.assign(parentCount * loci, 0);
    kindsByLocus.assign(parentCount * loci, 0);
    lociTables.resize(loci);
    for (std::size_t k = 0; k < loci; ++k) {
      Locus& l = lociTables[k];
      const std::size_t n = model.alleleCount(k);
      std::vector<std::int32_t> dense(n * (n + 1) / 2, -1);
      // Kind 0 is an untyped parent locus: x = 1 for every offspring genotype.
      l.kinds.push_back({UNTYPED, UNTYPED});
      for (std::size_t p = 0; p < parentCount; ++p) {
        const std::int16_t g1 = genotypes[p][2 * k];
        const std::int16_t g2 = genotypes[p][2 * k + 1];
        if (g1 == UNTYPED) continue;
        std::int32_t& d = dense[genotypeKey(g1, g2)];
        if (d < 0) {
          d = static_cast<std::int32_t>(l.kinds.size());
          l.kinds.push_back({g1, g2});
        }
        parentKinds[p * loci + k] = static_cast<std::uint32_t>(d);
        kindsByLocus[k * parentCount + p] = static_cast<std::uint32_t>(d);
      }
      const std::size_t sonKinds = n * (n + 1) / 2;
      l.cached = sonKinds * l.kinds.size() <= TABLE_CELLS;
      if (!l.cached) continue;
      l.cells.resize(sonKinds * l.kinds.size());
      l.shares.resize(l.cells.size());
      for (std::size_t hi = 0; hi < n; ++hi) {
        for (std::size_t lo = 0; lo <= hi; ++lo) {
          fill(k, static_cast<int>(lo), static_cast<int>(hi),
               l.cells.data() +
                   genotypeKey(static_cast<int>(lo), static_cast<int>(hi)) * l.kinds.size(),
               l.shares.data() +
                   genotypeKey(static_cast<int>(lo), static_cast<int>(hi)) * l.kinds.size());
        }
      }
    }
  }

  std::size_t parents() const { return parentCount; }
  const IndexedGenotype& genotype(std::size_t p) const { return genotypes[p]; }
  // Every parent's kind at locus k, in parents-row order.
  const std::uint32_t* kindsAt(std::size_t k) const {
    return kindsByLocus.data() + k * parentCount;
  }
  std::uint32_t kind(std::size_t p, std::size_t k) const {
    return parentKinds[p * lociTables.size() + k];
  }
  std::size_t kinds(std::size_t k) const { return lociTables[k].kinds.size(); }

  // The row of offspring genotype (o1, o2) at locus k, from the table or made into `cells`.
  std::pair<const Cell*, const Shares*> row(std::size_t k, int o1, int o2, std::vector<Cell>& cells,
                                            std::vector<Shares>& shares) const {
    const Locus& l = lociTables[k];
    if (l.cached) {
      const std::size_t at = genotypeKey(o1, o2) * l.kinds.size();
      return {l.cells.data() + at, l.shares.data() + at};
    }
    cells.resize(l.kinds.size());
    shares.resize(l.kinds.size());
    fill(k, o1, o2, cells.data(), shares.data());
    return {cells.data(), shares.data()};
  }

 private:
  struct Locus {
    std::vector<std::array<std::int16_t, 2>> kinds;  // parent genotypes seen, kind 0 untyped
    bool cached = false;
    std::vector<Cell> cells;  // [son genotype key * kinds + kind]
    std::vector<Shares> shares;
  };

  void fill(std::size_t k, int o1, int o2, Cell* cells, Shares* shares) const {
    const Locus& l = lociTables[k];
    const double m1 = model.unrelated(k, o1);
    const double m2 = model.unrelated(k, o2);
    const double v = model.nullFrequency(k);
    const bool nullPath = v > 0 && o1 == o2;
    const double w = nullPath ? model.homozygoteWeight(k, o1) : 1;
    for (std::size_t d = 0; d < l.kinds.size(); ++d) {
      const auto [g1, g2] = l.kinds[d];
      Shares s;
      if (g1 != UNTYPED) {
        s.x1 = std::max(model.transmitted(k, g1, g2, o1) / m1, TINY);
        s.x2 = std::max(model.transmitted(k, g1, g2, o2) / m2, TINY);
        if (nullPath) s.c = model.transmittedNull(k, g1, g2) / v;
      }
      // o1 and o2 swapped give the same cells: a key holds the smaller index first.
      if (nullPath) {
        // The other side a population allele: x = c = 1 there.
        cells[d].single = std::log(w * s.x1 + (1 - w) * 0.5 * (s.c + s.x1));
        cells[d].beta = std::log(std::max(s.x1, s.c));
      } else {
        cells[d].single = std::log(o1 == o2 ? s.x1 : 0.5 * (s.x1 + s.x2));
        cells[d].beta = std::log(std::max(s.x1, s.x2));
      }
      shares[d] = s;
    }
  }

  const ParentageModel& model;
  std::size_t parentCount = 0;
  std::vector<IndexedGenotype> genotypes;
  std::vector<std::uint32_t> parentKinds;   // [parent * loci + locus]
  std::vector<std::uint32_t> kindsByLocus;  // [locus * parents + parent], for scans
  std::vector<Locus> lociTables;
};

// One hypothesis: a mother and a father as parent rows, NONE for "not sampled".
constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();
struct Hypothesis {
  std::uint32_t mother = NONE;
  std::uint32_t father = NONE;
  double score = 0;  // ln pi(h) + lod(h)
  double lod = 0;
};

// Everything the search kept for one offspring, in canonical order: both unsampled, mothers
// alone, fathers alone, then pairs by mother and father; with their posteriors.
struct Explained {
  std::vector<Hypothesis> hypotheses;
  std::vector<double> posteriors;
  std::size_t best = 0;
  std::optional<double> delta;
};

struct EmShares {
  double motherUnsampled = 0;
  double fatherUnsampled = 0;
  double misread = 0;
  double alleles = 0;
};

class Scorer {
 public:
  Scorer(const Cohort& cohortOf, const ParentageModel& modelOf, const Tables& tablesOf,
         const Restriction* within, SearchMode searchMode)
      : cohort(cohortOf),
        model(modelOf),
        tables(tablesOf),
        restriction(within),
        mode(searchMode),
        mothers(cohortOf.mothers),
        fathers(cohortOf.parents.size() - cohortOf.mothers),
        reach(searchReach(mothers, fathers)) {
    logPrior[0][0] = model.logPrior(false, false, mothers, fathers);
    logPrior[1][0] = model.logPrior(true, false, mothers, fathers);
    logPrior[0][1] = model.logPrior(false, true, mothers, fathers);
    logPrior[1][1] = model.logPrior(true, true, mothers, fathers);
  }

  const Explained& explain(std::size_t i) {
    cohort.sonGenotype(i, genotype);
    son = model.indexed(genotype);
    prepareRows();
    explained.hypotheses.clear();
    explained.hypotheses.push_back({NONE, NONE, logPrior[0][0], 0});
    if (restriction != nullptr) {
      restricted(i);
    } else {
      everyCandidate();
    }
    finish();
    return explained;
  }

  BestAssignment assignment(std::size_t i) {
    const Explained& e = explain(i);
    BestAssignment a;
    a.offspring = static_cast<int>(i) + 1;
    const Hypothesis& h = e.hypotheses[e.best];
    a.mother = h.mother == NONE ? 0 : cohort.parents[h.mother].id;
    a.father = h.father == NONE ? 0 : cohort.parents[h.father].id;
    a.posterior = e.posteriors[e.best];
    for (std::size_t j = 0; j < e.hypotheses.size(); ++j) {
      if (h.mother != NONE && e.hypotheses[j].mother == h.mother) {
        a.motherPosterior += e.posteriors[j];
      }
      if (h.father != NONE && e.hypotheses[j].father == h.father) {
        a.fatherPosterior += e.posteriors[j];
      }
    }
    a.lod = h.lod;
    a.delta = e.delta;
    if (restriction != nullptr) {
      a.trios = restriction->trios->start[i + 1] - restriction->trios->start[i];
    }
    describe(h, a);
    return a;
  }

  EmShares emShares(std::size_t i) {
    const Explained& e = explain(i);
    EmShares s;
    double weight = 0;
    for (std::size_t j = 0; j < e.hypotheses.size(); ++j) {
      const Hypothesis& h = e.hypotheses[j];
      const double p = e.posteriors[j];
      if (h.mother == NONE) s.motherUnsampled += p;
      if (h.father == NONE) s.fatherUnsampled += p;
      if (p < EM_WEIGHT_FLOOR) continue;
      weight += p;
      const std::int16_t* mother = h.mother == NONE ? nullptr : tables.genotype(h.mother).data();
      const std::int16_t* father = h.father == NONE ? nullptr : tables.genotype(h.father).data();
      for (const std::size_t k : typedLoci) {
        const ParentageModel::Misreads m =
            model.misreads(k, son[2 * k], son[2 * k + 1], mother ? mother + 2 * k : nullptr,
                           father ? father + 2 * k : nullptr);
        s.misread += p * m.expected;
        s.alleles += p * m.alleles;
      }
    }
    if (weight > 0) {
      s.misread /= weight;
      s.alleles /= weight;
    }
    return s;
  }

 private:
  void prepareRows() {
    const std::size_t loci = model.lociCount();
    typedLoci.clear();
    rows.resize(loci);
    shareRows.resize(loci);
    ownCells.resize(loci);
    ownShares.resize(loci);
    heterozygous.resize(loci);
    homozygoteWeight.resize(loci);
    for (std::size_t k = 0; k < loci; ++k) {
      const int o1 = son[2 * k];
      const int o2 = son[2 * k + 1];
      if (o1 == UNTYPED) continue;
      typedLoci.push_back(k);
      std::tie(rows[k], shareRows[k]) = tables.row(k, o1, o2, ownCells[k], ownShares[k]);
      heterozygous[k] = static_cast<char>(o1 != o2);
      homozygoteWeight[k] =
          o1 == o2 && model.nullFrequency(k) > 0 ? model.homozygoteWeight(k, o1) : 1.0;
    }
  }

  // ln[L(P, 0) / L(0, 0)] and beta(P) of parent row p.
  void singles(std::size_t p, double& single, double& beta) const {
    double s = 0;
    double b = 0;
    for (const std::size_t k : typedLoci) {
      const Cell& c = rows[k][tables.kind(p, k)];
      s += c.single;
      b += c.beta;
    }
    single = s;
    beta = b;
  }

  // lod(M, F), as products of a few loci between logs so that nothing underflows.
  double pairLod(std::size_t mother, std::size_t father) const {
    const PairProduct p = pairProduct(mother, father);
    return p.sum + std::log(p.product);
  }

  // lod(M, F) as sum + ln(product): a pair's product can be held against a bar without a log.
  struct PairProduct {
    double sum = 0;
    double product = 1;
  };
  PairProduct pairProduct(std::size_t mother, std::size_t father) const {
    double sum = 0;
    double product = 1;
    for (const std::size_t k : typedLoci) {
      const Shares& m = shareRows[k][tables.kind(mother, k)];
      const Shares& f = shareRows[k][tables.kind(father, k)];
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

  void everyCandidate() {
    const std::size_t parents = tables.parents();
    singleLods.resize(parents);
    betas.resize(parents);
    // Locus by locus over every parent: the same sums, in the same order, as singles().
    std::fill(singleLods.begin(), singleLods.end(), 0.0);
    std::fill(betas.begin(), betas.end(), 0.0);
    for (const std::size_t k : typedLoci) {
      const Cell* row = rows[k];
      const std::uint32_t* kinds = tables.kindsAt(k);
      for (std::size_t p = 0; p < parents; ++p) {
        const Cell& c = row[kinds[p]];
        singleLods[p] += c.single;
        betas[p] += c.beta;
      }
    }
    double best = logPrior[0][0];
    double topSingle[2] = {-INF, -INF};
    double topBeta[2] = {-INF, -INF};
    const auto singleScore = [&](std::size_t p) {
      return (p < mothers ? logPrior[1][0] : logPrior[0][1]) + singleLods[p];
    };
    for (std::size_t p = 0; p < parents; ++p) {
      const bool mother = p < mothers;
      best = std::max(best, singleScore(p));
      topSingle[mother ? 0 : 1] = std::max(topSingle[mother ? 0 : 1], singleLods[p]);
      topBeta[mother ? 0 : 1] = std::max(topBeta[mother ? 0 : 1], betas[p]);
    }
    // A single parent negligible against the best so far is so against the final best: finish
    // leaves it out, and it need not be kept meanwhile.
    for (std::size_t p = 0; p < parents; ++p) {
      const double score = singleScore(p);
      if (score < best - NEGLIGIBLE_LOG) continue;
      const bool mother = p < mothers;
      explained.hypotheses.push_back({mother ? static_cast<std::uint32_t>(p) : NONE,
                                      mother ? NONE : static_cast<std::uint32_t>(p), score,
                                      singleLods[p]});
    }
    // Fathers alone come after mothers alone in parents-row order already.
    const double pairPrior = logPrior[1][1];
    pairs.clear();
    if (mode == SearchMode::everyone) {
      for (std::size_t m = 0; m < mothers; ++m) {
        for (std::size_t f = mothers; f < parents; ++f) {
          const double lod = pairLod(m, f);
          pairs.push_back(
              {static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(f), pairPrior + lod, lod});
          best = std::max(best, pairPrior + lod);
        }
      }
      const double bar = pairBar(best);
      reachHere = reachOf(best, bar);
      keepPairs(bar);
      return;
    }
    // The likeliest pairs are nearly always among the best single parents: scored first, they
    // raise the bar that every other pair's bound must clear.
    seed(0, mothers, seedMothers);
    seed(mothers, parents, seedFathers);
    for (const std::uint32_t m : seedMothers) {
      for (const std::uint32_t f : seedFathers) {
        const double lod = pairLod(m, f);
        pairs.push_back({m, f, pairPrior + lod, lod});
        best = std::max(best, pairPrior + lod);
      }
    }
    // The best pair first, with a bar that rises with it; then every pair above the bar that
    // the best sets for the posteriors.
    pairsAbove(best, best, true, topSingle, topBeta);
    const double bar = pairBar(best);
    pairsAbove(best, bar, false, topSingle, topBeta);
    reachHere = reachOf(best, bar);
    keepPairs(bar);
  }

  // How far below the best every pair left out lies: under the bar, and, as all of them together
  // weigh less than e^-TARGET of the best, each one at least that far.
  static double reachOf(double best, double bar) { return std::max(best - bar, TARGET); }

  // Scores every pair whose bound clears `threshold`; with `raise`, the threshold follows the
  // best score met, which then can only be the best pair's.
  void pairsAbove(double& best, double threshold, bool raise, const double topSingle[2],
                  const double topBeta[2]) {
    const std::size_t parents = tables.parents();
    const double pairPrior = logPrior[1][1];
    // lod(M, F) <= single(M) + beta(F) and <= beta(M) + single(F): a mother, or a father, whose
    // best bound is below the reach can pair with no one.
    motherOrder.clear();
    fatherOrder.clear();
    for (std::size_t m = 0; m < mothers; ++m) {
      if (pairPrior + std::min(singleLods[m] + topBeta[1], betas[m] + topSingle[1]) + SLACK >=
          threshold) {
        motherOrder.push_back(static_cast<std::uint32_t>(m));
      }
    }
    for (std::size_t f = mothers; f < parents; ++f) {
      if (pairPrior + std::min(topSingle[0] + betas[f], topBeta[0] + singleLods[f]) + SLACK >=
          threshold) {
        fatherOrder.push_back(static_cast<std::uint32_t>(f));
      }
    }
    std::sort(motherOrder.begin(), motherOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
      return singleLods[a] > singleLods[b] || (singleLods[a] == singleLods[b] && a < b);
    });
    // Fathers by either term of the bound: each mother walks the order in which fewer fathers
    // clear it, and checks the other term on the way.
    fatherBySingle = fatherOrder;
    const auto descending = [](const std::vector<double>& key) {
      return [&key](std::uint32_t a, std::uint32_t b) {
        return key[a] > key[b] || (key[a] == key[b] && a < b);
      };
    };
    std::sort(fatherOrder.begin(), fatherOrder.end(), descending(betas));
    std::sort(fatherBySingle.begin(), fatherBySingle.end(), descending(singleLods));
    const auto clearing = [](const std::vector<std::uint32_t>& order,
                             const std::vector<double>& key, double least) {
      return static_cast<std::size_t>(
          std::partition_point(order.begin(), order.end(),
                               [&](std::uint32_t f) { return key[f] >= least; }) -
          order.begin());
    };
    double bar = std::exp(threshold - pairPrior - SLACK);
    for (const std::uint32_t m : motherOrder) {
      if (fatherOrder.empty() ||
          pairPrior + singleLods[m] + betas[fatherOrder.front()] + SLACK < threshold) {
        break;
      }
      // Father f can pair with m only if beta(f) >= byBeta and single(f) >= bySingle.
      const double byBeta = threshold - pairPrior - singleLods[m] - SLACK;
      const double bySingle = threshold - pairPrior - betas[m] - SLACK;
      const bool walkBeta =
          clearing(fatherOrder, betas, byBeta) <= clearing(fatherBySingle, singleLods, bySingle);
      const std::vector<std::uint32_t>& walk = walkBeta ? fatherOrder : fatherBySingle;
      for (const std::uint32_t f : walk) {
        const double viaBeta = pairPrior + singleLods[m] + betas[f] + SLACK;
        const double viaSingle = pairPrior + betas[m] + singleLods[f] + SLACK;
        if ((walkBeta ? viaBeta : viaSingle) < threshold) break;
        if ((walkBeta ? viaSingle : viaBeta) < threshold) continue;
        const PairProduct p = pairProduct(m, f);
        // Most pairs that pass the bound fall short of the bar; their product tells without a
        // log (the bar a hair lower, so that rounding never drops one the log would keep).
        if (p.sum == 0 && p.product < bar) continue;
        const double lod = p.sum + std::log(p.product);
        const double score = pairPrior + lod;
        if (score < threshold) continue;
        pairs.push_back({m, f, score, lod});
        if (score > best) {
          best = score;
          if (raise) {
            threshold = best;
            bar = std::exp(threshold - pairPrior - SLACK);
          }
        }
      }
    }
  }

  // The bar a pair must clear to weigh in the posteriors: every pair below it weighs less than
  // e^-TARGET of the best, all told. Of the mothers, only the K whose pairs with every father
  // could weigh more than e^-1 / n_m of that allowance may pair above the bar; the others, and
  // the bar times n_f for those K, bound what is left out (so for fathers, the higher bar kept;
  // never below the bar that counts every pair as at the bar, searchReach).
  double pairBar(double best) const {
    const std::size_t parents = tables.parents();
    const double pairPrior = logPrior[1][1];
    const double allowed = best - TARGET;
    double bar = best - reach;
    // ln sum e^beta over parent rows [from, to), bounded from above: a term far below the top
    // counts as if it were at the edge, which spares its exp.
    const auto logSum = [&](std::size_t from, std::size_t to) {
      double top = -INF;
      for (std::size_t p = from; p < to; ++p) top = std::max(top, betas[p]);
      double sum = 0;
      std::size_t far = 0;
      for (std::size_t p = from; p < to; ++p) {
        if (betas[p] > top - FAR) {
          sum += std::exp(betas[p] - top);
        } else {
          ++far;
        }
      }
      return top + std::log(sum + static_cast<double>(far) * std::exp(-FAR));
    };
    const struct {
      std::size_t from, to, others;
      double othersLogSum;
    } sides[2] = {{0, mothers, fathers, logSum(mothers, parents)},
                  {mothers, parents, mothers, logSum(0, mothers)}};
    for (const auto& side : sides) {
      const double count = static_cast<double>(side.to - side.from);
      if (count == 0 || side.others == 0) return best;
      const double cut = allowed - 1 - std::log(count);
      double heavy = 0;
      for (std::size_t p = side.from; p < side.to; ++p) {
        heavy += pairPrior + singleLods[p] + side.othersLogSum >= cut;
      }
      if (heavy == 0) return best;
      bar = std::max(bar, allowed + std::log(1 - std::exp(-1.0)) -
                              std::log(heavy * static_cast<double>(side.others)));
    }
    return std::min(bar, best);
  }

  // The SEEDS parent rows of [from, to) with the highest single lods, the first on a tie.
  void seed(std::size_t from, std::size_t to, std::vector<std::uint32_t>& top) const {
    top.clear();
    for (std::size_t p = from; p < to; ++p) {
      if (top.size() == SEEDS && singleLods[p] <= singleLods[top.back()]) continue;
      if (top.size() == SEEDS) top.pop_back();
      std::size_t at = top.size();
      while (at > 0 && singleLods[top[at - 1]] < singleLods[p]) --at;
      top.insert(top.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint32_t>(p));
    }
  }

  // The pairs at or above `threshold`, by mother and then father, each once.
  void keepPairs(double threshold) {
    const auto before = [](const Hypothesis& a, const Hypothesis& b) {
      return a.mother < b.mother || (a.mother == b.mother && a.father < b.father);
    };
    std::sort(pairs.begin(), pairs.end(), before);
    for (std::size_t j = 0; j < pairs.size(); ++j) {
      const Hypothesis& h = pairs[j];
      if (j > 0 && !before(pairs[j - 1], h)) continue;  // a seed met again
      if (h.score >= threshold) explained.hypotheses.push_back(h);
    }
  }

  void restricted(std::size_t i) {
    const Classification& classes = *restriction->classes;
    const Trios& trios = *restriction->trios;
    double single = 0;
    double beta = 0;
    for (std::size_t c = classes.start[i]; c < classes.start[i + 1]; ++c) {
      const std::uint32_t p = classes.list[c].parent;
      singles(p, single, beta);
      const bool mother = p < mothers;
      explained.hypotheses.push_back({mother ? p : NONE, mother ? NONE : p,
                                      (mother ? logPrior[1][0] : logPrior[0][1]) + single, single});
    }
    // Candidates come mothers first in parents-row order; the pairs in mother, father order.
    pairs.clear();
    for (std::size_t t = trios.start[i]; t < trios.start[i + 1]; ++t) {
      const ParentPair& pair = trios.pairs[t];
      const double lod = pairLod(pair.mother, pair.father);
      pairs.push_back({pair.mother, pair.father, logPrior[1][1] + lod, lod});
    }
    keepPairs(-INF);
  }

  void finish() {
    std::vector<Hypothesis>& h = explained.hypotheses;
    if (restriction == nullptr) {
      // Negligible single parents change no posterior, no marginal and, as the delta is capped
      // well inside NEGLIGIBLE_LOG, no delta; they go, in every search mode alike.
      double top = -INF;
      for (const Hypothesis& x : h) top = std::max(top, x.score);
      const auto negligible = [top](const Hypothesis& x) {
        const bool single = (x.mother == NONE) != (x.father == NONE);
        return single && x.score < top - NEGLIGIBLE_LOG;
      };
      h.erase(std::remove_if(h.begin(), h.end(), negligible), h.end());
    }
    scores.resize(h.size());
    std::size_t best = 0;
    for (std::size_t j = 0; j < h.size(); ++j) {
      scores[j] = h[j].score;
      if (h[j].score > h[best].score) best = j;
    }
    explained.posteriors = posteriorsOf(scores);
    explained.best = best;
    double second = -INF;
    for (std::size_t j = 0; j < h.size(); ++j) {
      if (j != best) second = std::max(second, h[j].score);
    }
    explained.delta.reset();
    if (restriction == nullptr) {
      // Every rival left out lies at least reachHere below, so that is what delta can say.
      explained.delta = second > -INF ? std::min(h[best].score - second, reachHere) : reachHere;
    } else if (second > -INF) {
      explained.delta = h[best].score - second;
    }
  }

  // Loci compared and per-locus allele distances of the likeliest way the named parents
  // explain the offspring's typed alleles.
  void describe(const Hypothesis& h, BestAssignment& a) const {
    if (h.mother == NONE && h.father == NONE) {
      a.loci = static_cast<int>(typedLoci.size());
      return;
    }
    const std::size_t loci = model.lociCount();
    a.offsets.assign(loci, -1);
    const IndexedGenotype* mother = h.mother == NONE ? nullptr : &tables.genotype(h.mother);
    const IndexedGenotype* father = h.father == NONE ? nullptr : &tables.genotype(h.father);
    const auto typedIn = [](const IndexedGenotype* g, std::size_t k) {
      return g == nullptr || (*g)[2 * k] != UNTYPED;
    };
    for (const std::size_t k : typedLoci) {
      if (!typedIn(mother, k) || !typedIn(father, k)) continue;
      ++a.loci;
      const std::vector<int>& alleles = model.locus(k).alleles;
      const int o[2] = {son[2 * k], son[2 * k + 1]};
      const auto gap = [&](int x, int y) {
        return static_cast<int>(std::llabs(static_cast<long long>(alleles[x]) - alleles[y]));
      };
      double best = -1;
      int offset = -1;
      // At a null locus a homozygous offspring may have one allele from a null: the side that
      // passed it on explains nothing, at no distance. Weights on the scale of the misread paths,
      // which leave out the 1/4 of the two transmissions.
      const bool nullPath = o[0] == o[1] && model.nullFrequency(k) > 0;
      const auto zOf = [&](const IndexedGenotype& g) {
        return nullPath ? model.transmittedNull(k, g[2 * k], g[2 * k + 1]) : 0.0;
      };
      if (mother != nullptr && father != nullptr) {
        const double zM = zOf(*mother);
        const double zF = zOf(*father);
        for (const int x : {(*mother)[2 * k], (*mother)[2 * k + 1]}) {
          for (const int y : {(*father)[2 * k], (*father)[2 * k + 1]}) {
            // o1 from the mother and o2 from the father, then the other way round.
            for (const auto& [u, v] : {std::pair{x, y}, std::pair{y, x}}) {
              const double p =
                  (1 - zM) * (1 - zF) * model.misread(k, o[0], u) * model.misread(k, o[1], v);
              if (p > best) {
                best = p;
                offset = gap(o[0], u) + gap(o[1], v);
              }
            }
          }
        }
        if (nullPath) {
          for (int side = 0; side < 2; ++side) {
            const IndexedGenotype& other = side == 0 ? *father : *mother;
            const double z = side == 0 ? zM : zF;
            const double keep = side == 0 ? 1 - zF : 1 - zM;
            for (const int y : {other[2 * k], other[2 * k + 1]}) {
              const double p = 2 * z * keep * model.misread(k, o[0], y);
              if (p > best) {
                best = p;
                offset = gap(o[0], y);
              }
            }
          }
        }
      } else {
        const IndexedGenotype& parent = mother != nullptr ? *mother : *father;
        const double z = zOf(parent);
        for (const int x : {parent[2 * k], parent[2 * k + 1]}) {
          for (int j = 0; j < 2; ++j) {
            // The parent explains o[j], the population the other allele.
            const double p = (1 - z) * model.misread(k, o[j], x) * model.population(k, o[1 - j]);
            if (p > best) {
              best = p;
              offset = gap(o[j], x);
            }
          }
        }
        if (nullPath && 2 * z * model.population(k, o[0]) > best) offset = 0;
      }
      a.offsets[k] = offset;
    }
  }

  const Cohort& cohort;
  const ParentageModel& model;
  const Tables& tables;
  const Restriction* restriction;
  SearchMode mode;
  std::size_t mothers;
  std::size_t fathers;
  double reach;
  double reachHere = 0;  // reachOf the offspring at hand
  double logPrior[2][2] = {};

  Punto genotype;
  IndexedGenotype son;
  std::vector<std::size_t> typedLoci;
  std::vector<const Cell*> rows;
  std::vector<const Shares*> shareRows;
  std::vector<std::vector<Cell>> ownCells;
  std::vector<std::vector<Shares>> ownShares;
  std::vector<char> heterozygous;
  std::vector<double> homozygoteWeight;  // w of a homozygous offspring at a null locus, else 1
  std::vector<double> singleLods;
  std::vector<double> betas;
  std::vector<std::uint32_t> seedMothers;
  std::vector<std::uint32_t> seedFathers;
  std::vector<std::uint32_t> motherOrder;
  std::vector<std::uint32_t> fatherOrder;  // by beta
  std::vector<std::uint32_t> fatherBySingle;
  std::vector<Hypothesis> pairs;
  std::vector<double> scores;
  Explained explained;
};

// Runs `each(scorer, i)` for every i of [0, count) over the threads, each thread with its own
// scorer.
template <typename Each>
void overOffspring(std::size_t count, const Cohort& cohort, const ParentageModel& model,
                   const Tables& tables, const Restriction* restriction, SearchMode mode,
                   unsigned threads, const Each& each) {
  const BlockSplit split(count, threads, BLOCKS_PER_THREAD);
  if (split.blocks == 0) return;
  std::vector<std::optional<Scorer>> scorers(split.threads);
  inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned worker) {
    std::optional<Scorer>& scorer = scorers[worker];
    if (!scorer) scorer.emplace(cohort, model, tables, restriction, mode);
    for (std::size_t i = split.first(block); i < split.first(block + 1); ++i) {
      each(*scorer, i);
    }
  });
}

}  // namespace

std::vector<LocusAlleles> tableLoci(const std::vector<std::vector<int>>& parentRows,
                                    const std::vector<std::vector<int>>& sonRows, std::size_t nLoci,
                                    const ModelOptions& options) {
  std::vector<LocusAlleles> loci = locusAlleles(parentRows, sonRows, nLoci);
  if (options.step) {
    for (LocusAlleles& locus : loci) locus.step = *options.step;
  }
  return loci;
}

double searchReach(std::size_t mothers, std::size_t fathers) {
  const double hypotheses = (static_cast<double>(mothers) + 1) * (static_cast<double>(fathers) + 1);
  return std::log(1e6) + std::log(hypotheses);
}

std::vector<BestAssignment> bestAssignments(const Cohort& cohort, const ParentageModel& model,
                                            const Restriction* restriction, unsigned threads,
                                            SearchMode mode) {
  const std::size_t sons = cohort.sonCount();
  std::vector<BestAssignment> assignments(sons);
  const Tables tables(cohort, model);
  overOffspring(sons, cohort, model, tables, restriction, mode, threads,
                [&](Scorer& scorer, std::size_t i) { assignments[i] = scorer.assignment(i); });
  return assignments;
}

Estimate estimateParameters(const Cohort& cohort, const std::vector<LocusAlleles>& loci,
                            const ModelOptions& options, const Restriction* restriction,
                            unsigned threads) {
  Estimate estimate;
  ModelParameters& p = estimate.parameters;
  if (options.error) p.error = *options.error;
  if (options.unsampledMothers) p.unsampledMothers = *options.unsampledMothers;
  if (options.unsampledFathers) p.unsampledFathers = *options.unsampledFathers;
  p.nulls = options.nulls;
  const bool free = !options.error || !options.unsampledMothers || !options.unsampledFathers;
  const std::size_t sons = cohort.sonCount();
  if (!free || sons == 0) {
    estimate.converged = true;
    return estimate;
  }
  const std::size_t used = std::min(sons, EM_OFFSPRING);
  std::vector<EmShares> shares(used);
  for (estimate.rounds = 1; estimate.rounds <= EM_ROUNDS; ++estimate.rounds) {
    const ParentageModel model(loci, p);
    const Tables tables(cohort, model);
    overOffspring(
        used, cohort, model, tables, restriction, SearchMode::pruned, threads,
        [&](Scorer& scorer, std::size_t j) { shares[j] = scorer.emShares(j * sons / used); });
    EmShares total;
    for (const EmShares& s : shares) {
      total.motherUnsampled += s.motherUnsampled;
      total.fatherUnsampled += s.fatherUnsampled;
      total.misread += s.misread;
      total.alleles += s.alleles;
    }
    const double n = static_cast<double>(used) + SHARE_PSEUDO_OFFSPRING;
    const ModelParameters start;
    const auto share = [&](double unsampled, double prior) {
      return std::clamp((unsampled + SHARE_PSEUDO_OFFSPRING * prior) / n, SHARE_FLOOR,
                        1 - SHARE_FLOOR);
    };
    ModelParameters next = p;
    if (!options.unsampledMothers && cohort.mothers > 0) {
      next.unsampledMothers = share(total.motherUnsampled, start.unsampledMothers);
    }
    if (!options.unsampledFathers && cohort.parents.size() > cohort.mothers) {
      next.unsampledFathers = share(total.fatherUnsampled, start.unsampledFathers);
    }
    if (!options.error) {
      next.error = std::clamp((total.misread + ERROR_PSEUDO_ALLELES * start.error) /
                                  (total.alleles + ERROR_PSEUDO_ALLELES),
                              ERROR_FLOOR, ERROR_CEILING);
    }
    const bool settled = std::fabs(next.unsampledMothers - p.unsampledMothers) < EM_SHARE_STEP &&
                         std::fabs(next.unsampledFathers - p.unsampledFathers) < EM_SHARE_STEP &&
                         std::fabs(next.error - p.error) < EM_ERROR_STEP * p.error;
    p = next;
    if (settled) {
      estimate.converged = true;
      break;
    }
  }
  estimate.rounds = std::min(estimate.rounds, EM_ROUNDS);
  return estimate;
}
