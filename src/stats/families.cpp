#include "stats/families.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>
#include <unordered_map>

#include "assign/cohort.h"
#include "model/parallel.h"
#include "stats/explanation.h"

namespace {

// Each offspring's likeliest partners that seed the joins; a family's neighbours are its
// members' partners, so a true sib left out of the lists can still join through another sib.
constexpr std::size_t PARTNERS = 12;
// The greedy joins go on down to this gain, below the margin: a small family of half sibs gains
// little from its first pair, much from its later members. letGo then holds every member to the
// margin.
constexpr double JOIN_FLOOR = -2.0;
// The sweeps that move single offspring between families, per side and round, and the rounds
// that weigh each side's offspring by the other side's families; both stop early once nothing
// moves.
constexpr int SWEEPS = 20;
constexpr int REFINE_SWEEPS = 4;
constexpr int ROUNDS = 6;
// The rebuilt parents per side that the joint pass weighs for a row that is in none.
constexpr std::size_t JOINT_FITS = 3;
constexpr int PASSES = 2;

double logSumExp(const std::vector<double>& terms) {
  double top = -std::numeric_limits<double>::infinity();
  for (const double t : terms) top = std::max(top, t);
  if (!std::isfinite(top)) return top;
  double sum = 0;
  for (const double t : terms) sum += std::exp(t - top);
  return top + std::log(sum);
}

// The genotypes G of one locus, with ln w(G).
struct LocusGenotypes {
  std::vector<std::pair<int, int>> pairs;
  std::vector<double> logWeight;
  std::size_t alleles = 0;
  std::size_t offset = 0;  // of the locus's shares in an offspring's row
};

std::vector<LocusGenotypes> genotypesOf(const ParentageModel& model) {
  std::vector<LocusGenotypes> loci(model.lociCount());
  std::size_t offset = 0;
  for (std::size_t k = 0; k < loci.size(); ++k) {
    const std::vector<double>& p = model.locus(k).frequency;
    LocusGenotypes& l = loci[k];
    l.alleles = p.size();
    l.offset = offset;
    offset += p.size();
    for (std::size_t a = 0; a < p.size(); ++a) {
      for (std::size_t b = a; b < p.size(); ++b) {
        l.pairs.emplace_back(static_cast<int>(a), static_cast<int>(b));
        l.logWeight.push_back(std::log(p[a] * p[b] * (a == b ? 1.0 : 2.0)));
      }
    }
  }
  return loci;
}

// The other side of an offspring as its shares see it: a named parent, else the marginal q of
// the other side's family without this offspring (by locus offset), else the population.
struct OtherParent {
  const IndexedGenotype* named = nullptr;
  const double* marginal = nullptr;
};

// One side's offspring of S: the rows, their g_i by locus (empty where the offspring's locus is
// untyped), and the search's families.
class SideSearch {
 public:
  SideSearch(const ParentageModel& modelOf, const std::vector<LocusGenotypes>& lociOf,
             double alphaOf)
      : model(modelOf), loci(lociOf), logAlpha(std::log(std::max(alphaOf, 1.0))) {
    for (const LocusGenotypes& l : loci) width += l.alleles;
  }

  // g_i of an offspring genotype with the other side's parent.
  void shares(const IndexedGenotype& son, const OtherParent& other, double* out,
              std::vector<char>& typed) const {
    typed.assign(loci.size(), 0);
    for (std::size_t k = 0; k < loci.size(); ++k) {
      const int o1 = son[2 * k];
      const int o2 = son[2 * k + 1];
      double* g = out + loci[k].offset;
      const std::size_t n = loci[k].alleles;
      if (o1 == UNTYPED) {
        std::fill(g, g + n, 1.0);
        continue;
      }
      typed[k] = 1;
      const auto e = [&](int o) {
        if (other.named != nullptr && (*other.named)[2 * k] != UNTYPED) {
          return model.transmitted(k, (*other.named)[2 * k], (*other.named)[2 * k + 1], o);
        }
        if (other.marginal != nullptr) {
          const double* q = other.marginal + loci[k].offset;
          double sum = 0;
          for (std::size_t t = 0; t < n; ++t)
            sum += q[t] * model.misread(k, o, static_cast<int>(t));
          return sum;
        }
        return model.unrelated(k, o);
      };
      const double e1 = e(o1);
      const double e2 = e(o2);
      const std::vector<double>& p = model.locus(k).frequency;
      double total = 0;
      for (std::size_t t = 0; t < n; ++t) {
        const int ti = static_cast<int>(t);
        g[t] = model.misread(k, o1, ti) * e2 + (o1 != o2 ? model.misread(k, o2, ti) * e1 : 0.0);
        total += p[t] * g[t];
      }
      for (std::size_t t = 0; t < n; ++t) g[t] /= total;
    }
  }

  void add(std::size_t row, const IndexedGenotype& son, const IndexedGenotype* other) {
    rows.push_back(row);
    sons.push_back(&son);
    named.push_back(other);
    const std::size_t at = table.size();
    table.resize(at + width);
    std::vector<char> typed;
    shares(son, OtherParent{other, nullptr}, table.data() + at, typed);
    typedLoci.insert(typedLoci.end(), typed.begin(), typed.end());
  }

  std::size_t size() const { return rows.size(); }

  // The families from `start` (by row of the cohort, -1 for none; a family of one member is
  // none), else from the greedy joins; then the sweeps.
  void search(unsigned threads, const std::vector<int>& start) {
    const std::size_t n = rows.size();
    families.assign(n, Family{});
    redirect.resize(n);
    std::iota(redirect.begin(), redirect.end(), 0);
    for (std::size_t i = 0; i < n; ++i) families[i].members = {i};
    seedPartners(threads);
    if (!start.empty()) {
      std::unordered_map<int, std::size_t> slot;
      groupsHeld.clear();
      for (std::size_t m = 0; m < n; ++m) {
        const int f = start[rows[m]];
        if (f < 0) continue;
        const auto [at, added] = slot.try_emplace(f, groupsHeld.size());
        if (added) groupsHeld.emplace_back();
        groupsHeld[at->second].members.push_back(m);
      }
      groupOf.assign(n, -1);
      std::vector<Family> held;
      for (Family& f : groupsHeld) {
        if (f.members.size() < 2) continue;
        for (const std::size_t m : f.members) groupOf[m] = static_cast<int>(held.size());
        tables(f);
        held.push_back(std::move(f));
      }
      groupsHeld = std::move(held);
      families.clear();
      redirect.clear();
      sweeps(SWEEPS);
      return;
    }
    using Join = std::pair<double, std::pair<std::size_t, std::size_t>>;
    // Highest gain first; equal gains by the lower pair, so that the order is the same always.
    const auto later = [](const Join& x, const Join& y) {
      if (x.first != y.first) return x.first < y.first;
      return x.second > y.second;
    };
    std::priority_queue<Join, std::vector<Join>, decltype(later)> joins(later);
    for (std::size_t i = 0; i < n; ++i) {
      for (const std::size_t j : families[i].neighbours) {
        if (j > i) joins.push({gain(i, j), {i, j}});
      }
    }
    while (!joins.empty()) {
      const auto [value, pair] = joins.top();
      joins.pop();
      if (value < JOIN_FLOOR) break;
      const auto [a, b] = pair;
      if (find(a) != a || find(b) != b) continue;
      // A stale gain: the families changed since; weigh them again.
      const double now = gain(a, b);
      if (now != value) {
        if (now >= JOIN_FLOOR) joins.push({now, {a, b}});
        continue;
      }
      join(a, b);
      for (const std::size_t c : families[a].neighbours) {
        joins.push({gain(std::min(a, c), std::max(a, c)), {std::min(a, c), std::max(a, c)}});
      }
    }
    // The greedy joins' families start the sweeps, which hold every member to the margin.
    groupOf.assign(n, -1);
    groupsHeld.clear();
    for (std::size_t f = 0; f < n; ++f) {
      if (find(f) != f || families[f].members.size() < 2) continue;
      for (const std::size_t m : families[f].members)
        groupOf[m] = static_cast<int>(groupsHeld.size());
      groupsHeld.push_back(std::move(families[f]));
    }
    families.clear();
    redirect.clear();
    sweeps(SWEEPS);
  }

  // Each member whose other side is not named, weighed again by the other side's families
  // (`otherMarginals` by row of the cohort, empty where the row is in none); then the sweeps.
  // True if the families changed.
  bool refine(const std::vector<std::vector<double>>& otherMarginals, unsigned threads) {
    const std::vector<std::vector<std::size_t>> before = groups();
    const BlockSplit split(rows.size(), threads, 8);
    if (split.blocks != 0) {
      inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned) {
        std::vector<char> typed;
        for (std::size_t m = split.first(block); m < split.first(block + 1); ++m) {
          if (named[m] != nullptr) continue;
          const std::vector<double>& q = otherMarginals[rows[m]];
          shares(*sons[m], OtherParent{nullptr, q.empty() ? nullptr : q.data()},
                 table.data() + m * width, typed);
        }
      });
    }
    const BlockSplit held(groupsHeld.size(), threads, 8);
    if (held.blocks != 0) {
      inBlocks(held.blocks, held.threads, [&](std::size_t block, unsigned) {
        for (std::size_t f = held.first(block); f < held.first(block + 1); ++f) {
          if (!groupsHeld[f].members.empty()) tables(groupsHeld[f]);
        }
      });
    }
    sweeps(REFINE_SWEEPS);
    return groups() != before;
  }

  // q_{C \ i} of each member i of a family C of two or more, into `out` by row of the cohort.
  void leaveOneOut(std::vector<std::vector<double>>& out, unsigned threads) const {
    for (std::vector<double>& q : out) q.clear();
    const BlockSplit split(groupsHeld.size(), threads, 8);
    if (split.blocks == 0) return;
    inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned) {
      for (std::size_t f = split.first(block); f < split.first(block + 1); ++f) {
        const Family& g = groupsHeld[f];
        if (g.members.size() < 2) continue;
        for (const std::size_t m : g.members) {
          std::vector<double>& q = out[rows[m]];
          q.resize(width);
          marginalWithout(g, m, q.data());
        }
      }
    });
  }

  // The families of two or more, each its rows ascending, by their first row.
  std::vector<std::vector<std::size_t>> groups() const {
    std::vector<std::vector<std::size_t>> out;
    for (const Family& family : groupsHeld) {
      if (family.members.size() < 2) continue;
      std::vector<std::size_t> g;
      g.reserve(family.members.size());
      for (const std::size_t m : family.members) g.push_back(rows[m]);
      std::sort(g.begin(), g.end());
      out.push_back(std::move(g));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The posterior of each genotype at every locus of the family of `groupRows` (as groups()).
  std::vector<std::vector<double>> posterior(const std::vector<std::size_t>& groupRows) const {
    std::vector<std::size_t> members;
    members.reserve(groupRows.size());
    for (const std::size_t r : groupRows) {
      members.push_back(
          static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), r) - rows.begin()));
    }
    std::vector<std::vector<double>> out(loci.size());
    for (std::size_t k = 0; k < loci.size(); ++k) {
      std::vector<double> v = loci[k].logWeight;
      for (const std::size_t m : members) addLocus(m, k, v);
      const double total = logSumExp(v);
      for (double& x : v) x = std::exp(x - total);
      out[k] = std::move(v);
    }
    return out;
  }

  bool typedAt(const std::vector<std::size_t>& groupRows, std::size_t k) const {
    for (const std::size_t r : groupRows) {
      const auto m =
          static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), r) - rows.begin());
      if (typedLoci[m * loci.size() + k] != 0) return true;
    }
    return false;
  }

 private:
  struct Family {
    std::vector<std::size_t> members;
    std::vector<std::size_t> neighbours;    // families, as they were named when added
    std::vector<std::vector<double>> logV;  // per locus, per G; empty for a lone offspring
    std::vector<double> logR;               // per locus
    std::vector<double> marginal;           // q(t) by locus offset, as an offspring's shares
  };

  const double* sharesOf(std::size_t m, std::size_t k) const {
    return table.data() + m * width + loci[k].offset;
  }

  void addLocus(std::size_t m, std::size_t k, std::vector<double>& v) const {
    if (typedLoci[m * loci.size() + k] == 0) return;
    const double* g = sharesOf(m, k);
    const LocusGenotypes& l = loci[k];
    for (std::size_t cell = 0; cell < l.pairs.size(); ++cell) {
      v[cell] += std::log(0.5 * (g[l.pairs[cell].first] + g[l.pairs[cell].second]));
    }
  }

  double pairLogRatio(std::size_t i, std::size_t j) const {
    double sum = 0;
    for (std::size_t k = 0; k < loci.size(); ++k) {
      if (typedLoci[i * loci.size() + k] == 0 || typedLoci[j * loci.size() + k] == 0) continue;
      const double* gi = sharesOf(i, k);
      const double* gj = sharesOf(j, k);
      const std::vector<double>& p = model.locus(k).frequency;
      double dot = 0;
      for (std::size_t t = 0; t < p.size(); ++t) dot += p[t] * gi[t] * gj[t];
      sum += std::log(0.5 * (1 + dot));
    }
    return sum;
  }

  double logPrior(std::size_t a, std::size_t b) const {
    const auto na = static_cast<double>(a);
    const auto nb = static_cast<double>(b);
    return std::lgamma(na + nb) - std::lgamma(na) - std::lgamma(nb) - logAlpha;
  }

  void seedPartners(unsigned threads) {
    const std::size_t n = rows.size();
    std::vector<std::vector<std::size_t>> found(n);
    const BlockSplit split(n, threads, 8);
    if (split.blocks != 0) {
      inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned) {
        std::vector<std::pair<double, std::size_t>> best;
        std::vector<double> weighted(width);
        for (std::size_t i = split.first(block); i < split.first(block + 1); ++i) {
          best.clear();
          // p(t) g_i(t), so that each pair's locus is one dot product; an untyped locus (g = 1)
          // gives a ratio of 1 either way, and the ratios' product takes one logarithm.
          for (std::size_t k = 0; k < loci.size(); ++k) {
            const std::vector<double>& p = model.locus(k).frequency;
            const double* g = sharesOf(i, k);
            for (std::size_t t = 0; t < p.size(); ++t) weighted[loci[k].offset + t] = p[t] * g[t];
          }
          for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const double* gj = table.data() + j * width;
            double product = 1;
            for (const LocusGenotypes& l : loci) {
              double dot = 0;
              for (std::size_t t = l.offset; t < l.offset + l.alleles; ++t) {
                dot += weighted[t] * gj[t];
              }
              product *= 0.5 * (1 + dot);
            }
            if (product > 1) best.emplace_back(-std::log(product), j);
          }
          const std::size_t keep = std::min(best.size(), PARTNERS);
          std::partial_sort(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(keep),
                            best.end());
          for (std::size_t q = 0; q < keep; ++q) found[i].push_back(best[q].second);
        }
      });
    }
    // Partners both ways, so that either end of a pair can find the other.
    for (std::size_t i = 0; i < n; ++i) {
      for (const std::size_t j : found[i]) {
        families[i].neighbours.push_back(j);
        families[j].neighbours.push_back(i);
      }
    }
    for (Family& f : families) {
      std::sort(f.neighbours.begin(), f.neighbours.end());
      f.neighbours.erase(std::unique(f.neighbours.begin(), f.neighbours.end()), f.neighbours.end());
    }
    partners.resize(n);
    for (std::size_t i = 0; i < n; ++i) partners[i] = families[i].neighbours;
  }

  std::size_t find(std::size_t f) const {
    while (redirect[f] != f) f = redirect[f];
    return f;
  }

  // ln V of a family at locus k, made for a lone offspring.
  const std::vector<double>& logVOf(std::size_t f, std::size_t k,
                                    std::vector<double>& buffer) const {
    if (!families[f].logV.empty()) return families[f].logV[k];
    buffer.assign(loci[k].pairs.size(), 0.0);
    addLocus(families[f].members[0], k, buffer);
    return buffer;
  }

  double logROf(std::size_t f, std::size_t k) const {
    return families[f].logR.empty() ? 0.0 : families[f].logR[k];
  }

  double gain(std::size_t a, std::size_t b) const {
    const std::size_t na = families[a].members.size();
    const std::size_t nb = families[b].members.size();
    double sum = logPrior(na, nb);
    if (na == 1 && nb == 1)
      return sum + pairLogRatio(families[a].members[0], families[b].members[0]);
    // A lone offspring j joining C: R(C + j) / R(C) = prod_k sum_t q_C(t) g_j(t), exactly.
    if (na == 1 || nb == 1) {
      const Family& family = families[na == 1 ? b : a];
      const std::size_t j = families[na == 1 ? a : b].members[0];
      for (std::size_t k = 0; k < loci.size(); ++k) {
        if (typedLoci[j * loci.size() + k] == 0) continue;
        const double* g = sharesOf(j, k);
        const double* q = family.marginal.data() + loci[k].offset;
        double dot = 0;
        for (std::size_t t = 0; t < loci[k].alleles; ++t) dot += q[t] * g[t];
        sum += std::log(dot);
      }
      return sum;
    }
    std::vector<double> bufferA;
    std::vector<double> bufferB;
    std::vector<double> joined;
    for (std::size_t k = 0; k < loci.size(); ++k) {
      const std::vector<double>& va = logVOf(a, k, bufferA);
      const std::vector<double>& vb = logVOf(b, k, bufferB);
      joined.resize(va.size());
      for (std::size_t cell = 0; cell < va.size(); ++cell)
        joined[cell] = loci[k].logWeight[cell] + va[cell] + vb[cell];
      sum += logSumExp(joined) - logROf(a, k) - logROf(b, k);
    }
    return sum;
  }

  void rebuild(std::size_t f) { tables(families[f]); }

  void tables(Family& family) const {
    family.logV.assign(loci.size(), {});
    family.logR.assign(loci.size(), 0.0);
    family.marginal.assign(width, 0.0);
    std::vector<double> terms;
    for (std::size_t k = 0; k < loci.size(); ++k) {
      std::vector<double>& v = family.logV[k];
      v.assign(loci[k].pairs.size(), 0.0);
      for (const std::size_t m : family.members) addLocus(m, k, v);
      terms.resize(v.size());
      for (std::size_t cell = 0; cell < v.size(); ++cell)
        terms[cell] = loci[k].logWeight[cell] + v[cell];
      family.logR[k] = logSumExp(terms);
      double* q = family.marginal.data() + loci[k].offset;
      for (std::size_t cell = 0; cell < v.size(); ++cell) {
        const double half = 0.5 * std::exp(terms[cell] - family.logR[k]);
        q[loci[k].pairs[cell].first] += half;
        q[loci[k].pairs[cell].second] += half;
      }
    }
  }

  void join(std::size_t a, std::size_t b) {
    Family& fa = families[a];
    Family& fb = families[b];
    fa.members.insert(fa.members.end(), fb.members.begin(), fb.members.end());
    std::sort(fa.members.begin(), fa.members.end());
    std::vector<std::size_t> around;
    for (const std::size_t c : fa.neighbours) around.push_back(c);
    for (const std::size_t c : fb.neighbours) around.push_back(c);
    fb = Family{};
    redirect[b] = a;
    for (std::size_t& c : around) c = find(c);
    std::sort(around.begin(), around.end());
    around.erase(std::unique(around.begin(), around.end()), around.end());
    around.erase(std::remove(around.begin(), around.end(), a), around.end());
    fa.neighbours = std::move(around);
    rebuild(a);
  }

  // ln of the chance of member m's shares from a parent passing on q (by locus offset) against
  // one from the population: sum_k ln sum_t q(t) g_m(t) over m's typed loci.
  double fit(std::size_t m, const double* q) const {
    double sum = 0;
    for (std::size_t k = 0; k < loci.size(); ++k) {
      if (typedLoci[m * loci.size() + k] == 0) continue;
      const double* g = sharesOf(m, k);
      const double* qk = q + loci[k].offset;
      double dot = 0;
      for (std::size_t t = 0; t < loci[k].alleles; ++t) dot += qk[t] * g[t];
      sum += std::log(dot);
    }
    return sum;
  }

  // q of `family` without member m, by locus offset.
  void marginalWithout(const Family& family, std::size_t m, double* out) const {
    std::vector<double> terms;
    std::fill(out, out + width, 0.0);
    for (std::size_t k = 0; k < loci.size(); ++k) {
      const LocusGenotypes& l = loci[k];
      const bool typed = typedLoci[m * loci.size() + k] != 0;
      const double* g = sharesOf(m, k);
      terms.resize(l.pairs.size());
      for (std::size_t cell = 0; cell < l.pairs.size(); ++cell) {
        terms[cell] =
            l.logWeight[cell] + family.logV[k][cell] -
            (typed ? std::log(0.5 * (g[l.pairs[cell].first] + g[l.pairs[cell].second])) : 0.0);
      }
      const double total = logSumExp(terms);
      double* q = out + l.offset;
      for (std::size_t cell = 0; cell < l.pairs.size(); ++cell) {
        const double half = 0.5 * std::exp(terms[cell] - total);
        q[l.pairs[cell].first] += half;
        q[l.pairs[cell].second] += half;
      }
    }
  }

  // Each offspring in turn goes where its posterior is highest, its family's prior as in the
  // Chinese restaurant of Ewens's partition: the family C it is in (without it: ln(|C| - 1) -
  // ln alpha + fit to q_{C \ i}), a family D of a partner (ln |D| - ln alpha + fit to q_D), a
  // lone partner (the pair ratio - ln alpha), or alone (0); a family only if it gains at least
  // FAMILY_MARGIN. In offspring order, so that the result is the same always.
  void sweeps(int limit) {
    std::vector<double> q(width);
    for (int sweep = 0; sweep < limit; ++sweep) {
      bool moved = false;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const int own = groupOf[i];
        double best = -std::numeric_limits<double>::infinity();
        int target = -1;
        std::size_t pairWith = rows.size();
        if (own >= 0) {
          const Family& f = groupsHeld[static_cast<std::size_t>(own)];
          if (f.members.size() == 2) {
            best = pairLogRatio(f.members[0], f.members[1]) - logAlpha;
          } else {
            marginalWithout(f, i, q.data());
            best =
                std::log(static_cast<double>(f.members.size() - 1)) - logAlpha + fit(i, q.data());
          }
          target = own;
        }
        std::vector<int> seen;
        for (const std::size_t j : partners[i]) {
          const int g = groupOf[j];
          double score = 0;
          if (g < 0) {
            score = pairLogRatio(i, j) - logAlpha;
          } else {
            if (g == own || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
            seen.push_back(g);
            const Family& f = groupsHeld[static_cast<std::size_t>(g)];
            score = std::log(static_cast<double>(f.members.size())) - logAlpha +
                    fit(i, f.marginal.data());
          }
          if (score > best) {
            best = score;
            target = g;
            pairWith = g < 0 ? j : rows.size();
          }
        }
        if (best < FAMILY_MARGIN) {
          target = -1;
          pairWith = rows.size();
        }
        if (target == own && pairWith == rows.size()) continue;
        moved = true;
        leave(i);
        if (pairWith != rows.size()) {
          Family pair;
          pair.members = {std::min(i, pairWith), std::max(i, pairWith)};
          tables(pair);
          const auto slot = static_cast<int>(groupsHeld.size());
          groupOf[i] = slot;
          groupOf[pairWith] = slot;
          groupsHeld.push_back(std::move(pair));
        } else if (target >= 0) {
          Family& f = groupsHeld[static_cast<std::size_t>(target)];
          f.members.insert(std::upper_bound(f.members.begin(), f.members.end(), i), i);
          tables(f);
          groupOf[i] = target;
        }
      }
      if (!moved) break;
    }
    // Empty families out, the others renumbered in their order.
    std::vector<Family> held;
    for (Family& f : groupsHeld) {
      if (f.members.size() < 2) continue;
      for (const std::size_t m : f.members) groupOf[m] = static_cast<int>(held.size());
      held.push_back(std::move(f));
    }
    groupsHeld = std::move(held);
  }

  // Offspring i out of its family; a family left with one member is none.
  void leave(std::size_t i) {
    const int own = groupOf[i];
    if (own < 0) return;
    Family& f = groupsHeld[static_cast<std::size_t>(own)];
    f.members.erase(std::find(f.members.begin(), f.members.end(), i));
    groupOf[i] = -1;
    if (f.members.size() == 1) {
      groupOf[f.members[0]] = -1;
      f = Family{};
    } else {
      tables(f);
    }
  }

  const ParentageModel& model;
  const std::vector<LocusGenotypes>& loci;
  double logAlpha = 0;
  std::size_t width = 0;
  std::vector<std::size_t> rows;  // ascending
  std::vector<const IndexedGenotype*> sons;
  std::vector<const IndexedGenotype*> named;  // the other side's named parent, else null
  std::vector<double> table;                  // [member * width + locus offset + t]
  std::vector<char> typedLoci;                // [member * loci + k]
  std::vector<Family> families;
  std::vector<std::size_t> redirect;
  std::vector<std::vector<std::size_t>> partners;  // per member, both ways, ascending
  std::vector<Family> groupsHeld;  // after the greedy joins: the families, some emptied
  std::vector<int> groupOf;        // per member: its family in groupsHeld, -1 for none
};

struct Rebuilt {
  std::vector<std::size_t> rows;
  std::vector<double> marginal;  // q_D(t) by locus offset
};

}  // namespace

double familyLocusLogRatio(const std::vector<std::vector<double>>& memberShares,
                           const std::vector<double>& frequencies) {
  std::vector<double> terms;
  for (std::size_t a = 0; a < frequencies.size(); ++a) {
    for (std::size_t b = a; b < frequencies.size(); ++b) {
      double term = std::log(frequencies[a] * frequencies[b] * (a == b ? 1.0 : 2.0));
      for (const std::vector<double>& g : memberShares) term += std::log(0.5 * (g[a] + g[b]));
      terms.push_back(term);
    }
  }
  return logSumExp(terms);
}

Families inferFamilies(const Cohort& cohort, const ParentageModel& model,
                       std::vector<BestRow>& rows, const FamilyOptions& options, unsigned threads) {
  Families out;
  out.motherFamily.assign(rows.size(), 0);
  out.fatherFamily.assign(rows.size(), 0);
  const std::vector<LocusGenotypes> loci = genotypesOf(model);
  std::unordered_map<int, std::size_t> parentRow;
  for (std::size_t p = 0; p < cohort.parents.size(); ++p) parentRow[cohort.parents[p].id] = p;
  std::vector<IndexedGenotype> parents(cohort.parents.size());
  for (std::size_t p = 0; p < parents.size(); ++p) {
    parents[p] = model.indexed(cohort.parents[p].genotype());
  }
  std::vector<IndexedGenotype> sons(rows.size());
  Punto genotype;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    cohort.sonGenotype(static_cast<std::size_t>(rows[r].offspring - 1), genotype);
    sons[r] = model.indexed(genotype);
  }
  const auto parentOf = [&](int id) -> const IndexedGenotype* {
    if (id == 0) return nullptr;
    return &parents[parentRow.at(id)];
  };
  const std::size_t mothers = cohort.mothers;
  const std::size_t fathers = cohort.parents.size() - cohort.mothers;
  const ModelParameters& theta = model.parameters();

  const auto alphaOf = [&](bool maternal) {
    const double u = maternal ? theta.unsampledMothers : theta.unsampledFathers;
    return u / (1 - u) * static_cast<double>(maternal ? mothers : fathers);
  };
  // The passes: the second starts from the first's families with the rows as its joint pass
  // left them, so that the offspring it added weigh in the families' search and genotypes.
  std::vector<int> start[2];
  for (int pass = 0; pass < PASSES; ++pass) {
    out.parents.clear();
    // Both sides' sibships, each weighing its offspring by the other side's families in turn, so
    // that a sib of both sides' (a full sib) is held to both rebuilt parents.
    SideSearch sides[2] = {SideSearch(model, loci, alphaOf(true)),
                           SideSearch(model, loci, alphaOf(false))};
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].mother == 0) sides[0].add(r, sons[r], parentOf(rows[r].father));
      if (rows[r].father == 0) sides[1].add(r, sons[r], parentOf(rows[r].mother));
    }
    for (int x = 0; x < 2; ++x) sides[x].search(threads, start[x]);
    // Per side, by row: q_{C \ i} of the row's family on that side, empty where it is in none.
    std::vector<std::vector<double>> without[2] = {std::vector<std::vector<double>>(rows.size()),
                                                   std::vector<std::vector<double>>(rows.size())};
    for (int round = 0; round < ROUNDS; ++round) {
      sides[1].leaveOneOut(without[1], threads);
      bool changed = sides[0].refine(without[1], threads);
      sides[0].leaveOneOut(without[0], threads);
      changed = sides[1].refine(without[0], threads) || changed;
      if (!changed) break;
    }
    sides[1].leaveOneOut(without[1], threads);

    // Each side's rebuilt parents, with q_D by locus offset; which one each row is in.
    const std::size_t width = loci.empty() ? 0 : loci.back().offset + loci.back().alleles;
    std::vector<Rebuilt> rebuilt[2];
    std::vector<int> familyOf[2] = {std::vector<int>(rows.size(), -1),
                                    std::vector<int>(rows.size(), -1)};
    for (const Sex sex : {Sex::mother, Sex::father}) {
      const int x = sex == Sex::mother ? 0 : 1;
      for (const std::vector<std::size_t>& g : sides[x].groups()) {
        Rebuilt d;
        d.rows = g;
        const std::vector<std::vector<double>> post = sides[x].posterior(g);
        d.marginal.assign(width, 0.0);
        UnsampledParent parent;
        parent.sex = sex;
        parent.genotype.resize(loci.size());
        for (std::size_t k = 0; k < loci.size(); ++k) {
          double* q = d.marginal.data() + loci[k].offset;
          for (std::size_t cell = 0; cell < post[k].size(); ++cell) {
            q[loci[k].pairs[cell].first] += 0.5 * post[k][cell];
            q[loci[k].pairs[cell].second] += 0.5 * post[k][cell];
          }
          if (!sides[x].typedAt(g, k)) continue;
          const auto top = static_cast<std::size_t>(
              std::max_element(post[k].begin(), post[k].end()) - post[k].begin());
          const std::vector<int>& alleles = model.locus(k).alleles;
          parent.genotype[k] = {true, alleles[loci[k].pairs[top].first],
                                alleles[loci[k].pairs[top].second], post[k][top]};
        }
        for (const std::size_t r : g) familyOf[x][r] = static_cast<int>(rebuilt[x].size());
        rebuilt[x].push_back(std::move(d));
        parent.label = static_cast<int>(rebuilt[x].size());
        out.parents.push_back(std::move(parent));
      }
    }

    // The joint pass: each row weighs, on both sides at once, its named parent, an unsampled one
    // of its own, its rebuilt parent (without it) and the rebuilt parents it fits best; a change
    // that puts it with a rebuilt parent it was not with is made where it wins by FAMILY_MARGIN.
    struct Choice {
      int family[2] = {-1, -1};          // the rebuilt parent chosen per side, -1 for none
      bool unnamed[2] = {false, false};  // the named parent gives way
      double odds = 0;
    };
    std::vector<Choice> choices(rows.size());
    const double u[2] = {theta.unsampledMothers, theta.unsampledFathers};
    const std::size_t candidates[2] = {mothers, fathers};
    const double sideSize[2] = {static_cast<double>(sides[0].size()),
                                static_cast<double>(sides[1].size())};
    const double alphas[2] = {std::max(alphaOf(true), 1.0), std::max(alphaOf(false), 1.0)};
    if (options.joint && (!rebuilt[0].empty() || !rebuilt[1].empty())) {
      const BlockSplit split(rows.size(), threads, 8);
      inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned) {
        std::vector<double> g(width);
        std::vector<char> typed;
        // One option of a side: what it passes on at each locus for o1 and o2, and its ln prior.
        struct Option {
          int family = -1;
          bool named = false;
          bool joins = false;  // a rebuilt parent the row is not with
          double logPrior = 0;
          std::vector<double> e1, e2;
        };
        for (std::size_t r = split.first(block); r < split.first(block + 1); ++r) {
          const BestRow& row = rows[r];
          const IndexedGenotype& son = sons[r];
          const int named[2] = {row.mother, row.father};
          std::vector<Option> ways[2];
          for (int x = 0; x < 2; ++x) {
            const int y = 1 - x;
            const auto fromQ = [&](const double* q, Option& o) {
              o.e1.assign(loci.size(), 1.0);
              o.e2.assign(loci.size(), 1.0);
              for (std::size_t k = 0; k < loci.size(); ++k) {
                if (son[2 * k] == UNTYPED) continue;
                const double* qk = q + loci[k].offset;
                double s1 = 0;
                double s2 = 0;
                for (std::size_t t = 0; t < loci[k].alleles; ++t) {
                  s1 += qk[t] * model.misread(k, son[2 * k], static_cast<int>(t));
                  s2 += qk[t] * model.misread(k, son[2 * k + 1], static_cast<int>(t));
                }
                o.e1[k] = s1;
                o.e2[k] = s2;
              }
            };
            const auto fromParent = [&](const IndexedGenotype* p, Option& o) {
              o.e1.assign(loci.size(), 1.0);
              o.e2.assign(loci.size(), 1.0);
              for (std::size_t k = 0; k < loci.size(); ++k) {
                if (son[2 * k] == UNTYPED) continue;
                const bool typedParent = p != nullptr && (*p)[2 * k] != UNTYPED;
                o.e1[k] = typedParent
                              ? model.transmitted(k, (*p)[2 * k], (*p)[2 * k + 1], son[2 * k])
                              : model.unrelated(k, son[2 * k]);
                o.e2[k] = typedParent
                              ? model.transmitted(k, (*p)[2 * k], (*p)[2 * k + 1], son[2 * k + 1])
                              : model.unrelated(k, son[2 * k + 1]);
              }
            };
            const bool inS = named[x] == 0;
            const double others = sideSize[x] - (inS ? 1 : 0);
            const double crp = std::log(std::max(others, 0.0) + alphas[x]);
            if (!inS) {
              Option o;
              o.named = true;
              o.logPrior = std::log((1 - u[x]) / static_cast<double>(candidates[x]));
              fromParent(parentOf(named[x]), o);
              ways[x].push_back(std::move(o));
            }
            if (u[x] <= 0) continue;
            const int mine = familyOf[x][r];
            if (mine >= 0) {
              // In a family: that family alone on this side, the search's answer.
              Option o;
              o.family = mine;
              o.logPrior = std::log(u[x]) +
                           std::log(static_cast<double>(
                               rebuilt[x][static_cast<std::size_t>(mine)].rows.size() - 1)) -
                           crp;
              fromQ(without[x][r].data(), o);
              ways[x].push_back(std::move(o));
              continue;
            }
            Option fresh;
            fresh.logPrior = std::log(u[x]) + std::log(alphas[x]) - crp;
            fromParent(nullptr, fresh);
            ways[x].push_back(std::move(fresh));
            // The rebuilt parents this row fits best, with its other side as it stands and,
            // where that side is named, with it unsampled too: a wrongly named father hides the
            // alleles the mother passed on.
            const IndexedGenotype* partner = parentOf(named[y]);
            const double* otherFamily =
                partner != nullptr || without[y][r].empty() ? nullptr : without[y][r].data();
            std::vector<int> picked;
            for (const IndexedGenotype* other :
                 {partner, static_cast<const IndexedGenotype*>(nullptr)}) {
              sides[x].shares(son, OtherParent{other, other != nullptr ? nullptr : otherFamily},
                              g.data(), typed);
              std::vector<std::pair<double, int>> fits;
              for (std::size_t d = 0; d < rebuilt[x].size(); ++d) {
                double product = 1;
                for (std::size_t k = 0; k < loci.size(); ++k) {
                  double dot = 0;
                  const double* gk = g.data() + loci[k].offset;
                  const double* q = rebuilt[x][d].marginal.data() + loci[k].offset;
                  for (std::size_t t = 0; t < loci[k].alleles; ++t) dot += q[t] * gk[t];
                  product *= dot;
                }
                fits.emplace_back(
                    -(std::log(product) + std::log(static_cast<double>(rebuilt[x][d].rows.size()))),
                    static_cast<int>(d));
              }
              const std::size_t keep = std::min(fits.size(), JOINT_FITS);
              std::partial_sort(fits.begin(), fits.begin() + static_cast<std::ptrdiff_t>(keep),
                                fits.end());
              for (std::size_t f = 0; f < keep; ++f) {
                if (std::find(picked.begin(), picked.end(), fits[f].second) == picked.end()) {
                  picked.push_back(fits[f].second);
                }
              }
              if (partner == nullptr) break;
            }
            for (const int family : picked) {
              const Rebuilt& d = rebuilt[x][static_cast<std::size_t>(family)];
              Option o;
              o.family = family;
              o.joins = true;
              // A row alone on this side joins only by the margin, as in the sweeps; a named
              // parent gives way to a rebuilt one that explains the row better.
              o.logPrior = std::log(u[x]) + std::log(static_cast<double>(d.rows.size())) - crp -
                           (inS ? FAMILY_MARGIN : 0.0);
              fromQ(d.marginal.data(), o);
              ways[x].push_back(std::move(o));
            }
          }
          if (ways[0].empty() || ways[1].empty()) continue;
          const auto score = [&](const Option& m, const Option& f) {
            double sum = m.logPrior + f.logPrior;
            for (std::size_t k = 0; k < loci.size(); ++k) {
              if (son[2 * k] == UNTYPED) continue;
              double l = m.e1[k] * f.e2[k];
              if (son[2 * k] != son[2 * k + 1]) l += m.e2[k] * f.e1[k];
              sum += std::log(l);
            }
            return sum;
          };
          // The row as it stands is each side's first option.
          const double current = score(ways[0][0], ways[1][0]);
          double best = current;
          std::size_t pick[2] = {0, 0};
          for (std::size_t a = 0; a < ways[0].size(); ++a) {
            for (std::size_t b = 0; b < ways[1].size(); ++b) {
              if (!ways[0][a].joins && !ways[1][b].joins) continue;
              const double v = score(ways[0][a], ways[1][b]);
              if (v > best) {
                best = v;
                pick[0] = a;
                pick[1] = b;
              }
            }
          }
          if (best == current) continue;
          Choice& c = choices[r];
          for (int x = 0; x < 2; ++x) {
            const Option& o = ways[x][pick[x]];
            c.family[x] = o.joins ? o.family : -1;
            c.unnamed[x] = named[x] != 0 && !o.named;
          }
          c.odds = best - current;
          for (int x = 0; x < 2; ++x) {
            if (ways[x][pick[x]].joins && named[x] == 0) c.odds += FAMILY_MARGIN;
          }
        }
      });
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const Choice& c = choices[r];
      for (int x = 0; x < 2; ++x) {
        if (c.family[x] >= 0) familyOf[x][r] = c.family[x];
      }
      if (!c.unnamed[0] && !c.unnamed[1]) continue;
      BestRow& row = rows[r];
      // The named explanation is now the runner-up.
      row.runnerUpMother = row.mother;
      row.runnerUpFather = row.father;
      if (c.unnamed[0]) {
        row.mother = 0;
        row.motherPosterior = 0;
      }
      if (c.unnamed[1]) {
        row.father = 0;
        row.fatherPosterior = 0;
      }
      row.posterior = 1 / (1 + std::exp(-c.odds));
      row.delta = c.odds;
      row.runnerUpPosterior = 1 - row.posterior;
      const IndexedGenotype* mother = parentOf(row.mother);
      const IndexedGenotype* father = parentOf(row.father);
      row.lod = model.lod(sons[r], mother, father);
      std::vector<std::size_t> typedLoci;
      for (std::size_t k = 0; k < loci.size(); ++k) {
        if (sons[r][2 * k] != UNTYPED) typedLoci.push_back(k);
      }
      row.loci = 0;
      row.offsets.clear();
      describe(model, mother, father, sons[r], typedLoci, row);
      ++out.reassigned;
    }

    if (pass + 1 < PASSES) {
      start[0] = std::move(familyOf[0]);
      start[1] = std::move(familyOf[1]);
      continue;
    }
    const std::size_t mothersRebuilt = rebuilt[0].size();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (int x = 0; x < 2; ++x) {
        const int f = familyOf[x][r];
        if (f < 0) continue;
        (x == 0 ? out.motherFamily : out.fatherFamily)[r] = f + 1;
        out.parents[(x == 0 ? 0 : mothersRebuilt) + static_cast<std::size_t>(f)]
            .offspring.push_back(rows[r].offspring);
      }
    }
  }
  return out;
}
