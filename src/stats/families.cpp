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

// One side's offspring of S: the rows, their g_i by locus (empty where the offspring's locus is
// untyped), and the search's families.
class SideSearch {
 public:
  SideSearch(const ParentageModel& modelOf, const std::vector<LocusGenotypes>& lociOf,
             double alphaOf)
      : model(modelOf), loci(lociOf), logAlpha(std::log(std::max(alphaOf, 1.0))) {
    for (const LocusGenotypes& l : loci) width += l.alleles;
  }

  // g_i of an offspring genotype with the other side's parent (null: the population).
  void shares(const IndexedGenotype& son, const IndexedGenotype* other, double* out,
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
        if (other == nullptr || (*other)[2 * k] == UNTYPED) return model.unrelated(k, o);
        return model.transmitted(k, (*other)[2 * k], (*other)[2 * k + 1], o);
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
    const std::size_t at = table.size();
    table.resize(at + width);
    std::vector<char> typed;
    shares(son, other, table.data() + at, typed);
    typedLoci.insert(typedLoci.end(), typed.begin(), typed.end());
  }

  std::size_t size() const { return rows.size(); }

  void search(unsigned threads) {
    const std::size_t n = rows.size();
    families.assign(n, Family{});
    redirect.resize(n);
    std::iota(redirect.begin(), redirect.end(), 0);
    for (std::size_t i = 0; i < n; ++i) families[i].members = {i};
    seedPartners(threads);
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
    letGo();
  }

  // The families of two or more, each its rows ascending, by their first row.
  std::vector<std::vector<std::size_t>> groups() const {
    std::vector<std::vector<std::size_t>> out;
    out.reserve(kept.size());
    for (const std::vector<std::size_t>& members : kept) {
      std::vector<std::size_t> g;
      g.reserve(members.size());
      for (const std::size_t m : members) g.push_back(rows[m]);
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
    std::vector<std::vector<std::size_t>> partners(n);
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
          for (std::size_t q = 0; q < keep; ++q) partners[i].push_back(best[q].second);
        }
      });
    }
    // Partners both ways, so that either end of a pair can find the other.
    for (std::size_t i = 0; i < n; ++i) {
      for (const std::size_t j : partners[i]) {
        families[i].neighbours.push_back(j);
        families[j].neighbours.push_back(i);
      }
    }
    for (Family& f : families) {
      std::sort(f.neighbours.begin(), f.neighbours.end());
      f.neighbours.erase(std::unique(f.neighbours.begin(), f.neighbours.end()), f.neighbours.end());
    }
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

  // Each member whose family gains too little from it leaves, in member order, once.
  void letGo() {
    kept.clear();
    for (std::size_t f = 0; f < families.size(); ++f) {
      if (find(f) != f || families[f].members.size() < 2) continue;
      Family family = families[f];
      std::vector<double> without;
      std::vector<double> alone;
      for (std::size_t q = 0; q < family.members.size() && family.members.size() > 1;) {
        const std::size_t m = family.members[q];
        double stays = logPrior(1, family.members.size() - 1);
        for (std::size_t k = 0; k < loci.size(); ++k) {
          alone.assign(loci[k].pairs.size(), 0.0);
          addLocus(m, k, alone);
          without.resize(alone.size());
          for (std::size_t cell = 0; cell < alone.size(); ++cell) {
            without[cell] = loci[k].logWeight[cell] + family.logV[k][cell] - alone[cell];
          }
          stays += family.logR[k] - logSumExp(without);
        }
        if (stays >= FAMILY_MARGIN) {
          ++q;
          continue;
        }
        family.members.erase(family.members.begin() + static_cast<std::ptrdiff_t>(q));
        tables(family);
      }
      if (family.members.size() > 1) kept.push_back(std::move(family.members));
    }
  }

  const ParentageModel& model;
  const std::vector<LocusGenotypes>& loci;
  double logAlpha = 0;
  std::size_t width = 0;
  std::vector<std::size_t> rows;  // ascending
  std::vector<double> table;      // [member * width + locus offset + t]
  std::vector<char> typedLoci;    // [member * loci + k]
  std::vector<Family> families;
  std::vector<std::size_t> redirect;
  std::vector<std::vector<std::size_t>> kept;  // the families of two or more after letGo
};

struct Rebuilt {
  std::vector<std::size_t> rows;
  std::vector<std::vector<double>> marginal;  // per locus, q_D(t)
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

  for (const Sex sex : {Sex::mother, Sex::father}) {
    const bool maternal = sex == Sex::mother;
    const double u = maternal ? theta.unsampledMothers : theta.unsampledFathers;
    const std::size_t candidates = maternal ? mothers : fathers;
    const double alpha = u / (1 - u) * static_cast<double>(candidates);
    SideSearch side(model, loci, alpha);
    const auto own = [&](const BestRow& r) { return maternal ? r.mother : r.father; };
    const auto other = [&](const BestRow& r) { return maternal ? r.father : r.mother; };
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (own(rows[r]) == 0) side.add(r, sons[r], parentOf(other(rows[r])));
    }
    side.search(threads);
    std::vector<std::vector<std::size_t>> groups = side.groups();
    std::vector<Rebuilt> rebuilt;
    for (const std::vector<std::size_t>& g : groups) {
      Rebuilt d;
      d.rows = g;
      const std::vector<std::vector<double>> post = side.posterior(g);
      d.marginal.resize(loci.size());
      for (std::size_t k = 0; k < loci.size(); ++k) {
        d.marginal[k].assign(loci[k].alleles, 0.0);
        for (std::size_t cell = 0; cell < post[k].size(); ++cell) {
          d.marginal[k][loci[k].pairs[cell].first] += 0.5 * post[k][cell];
          d.marginal[k][loci[k].pairs[cell].second] += 0.5 * post[k][cell];
        }
      }
      UnsampledParent parent;
      parent.sex = sex;
      parent.genotype.resize(loci.size());
      for (std::size_t k = 0; k < loci.size(); ++k) {
        if (!side.typedAt(g, k)) continue;
        const auto top = static_cast<std::size_t>(std::max_element(post[k].begin(), post[k].end()) -
                                                  post[k].begin());
        const std::vector<int>& alleles = model.locus(k).alleles;
        parent.genotype[k] = {true, alleles[loci[k].pairs[top].first],
                              alleles[loci[k].pairs[top].second], post[k][top]};
      }
      rebuilt.push_back(std::move(d));
      out.parents.push_back(std::move(parent));
    }

    // The joint pass: a named parent weighed against every rebuilt one, and an offspring left
    // alone against joining one.
    std::vector<int> joins(rows.size(), -1);
    std::vector<char> member(rows.size(), 0);
    for (const Rebuilt& d : rebuilt) {
      for (const std::size_t r : d.rows) member[r] = 1;
    }
    if (options.joint && !rebuilt.empty() && u > 0) {
      const double sideTotal = static_cast<double>(std::max<std::size_t>(side.size(), 1));
      const double namedPrior = std::log((1 - u) / static_cast<double>(candidates));
      const double logAlpha = std::log(std::max(alpha, 1.0));
      const BlockSplit split(rows.size(), threads, 8);
      std::vector<double> delta(rows.size(), 0);
      inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned) {
        std::vector<double> g(loci.empty() ? 0 : loci.back().offset + loci.back().alleles);
        std::vector<char> typed;
        for (std::size_t r = split.first(block); r < split.first(block + 1); ++r) {
          const BestRow& row = rows[r];
          if (member[r] != 0) continue;
          const bool named = own(row) != 0;
          const IndexedGenotype* partner = parentOf(other(row));
          side.shares(sons[r], partner, g.data(), typed);
          double stay = FAMILY_MARGIN;
          if (named) {
            const IndexedGenotype* parent = parentOf(own(row));
            stay =
                namedPrior +
                (maternal
                     ? model.lod(sons[r], parent, partner) - model.lod(sons[r], nullptr, partner)
                     : model.lod(sons[r], partner, parent) - model.lod(sons[r], partner, nullptr));
          }
          double best = stay;
          for (std::size_t d = 0; d < rebuilt.size(); ++d) {
            const auto size = static_cast<double>(rebuilt[d].rows.size());
            double score =
                named ? std::log(u) + std::log(size / sideTotal) : std::log(size) - logAlpha;
            // An untyped locus has g = 1 and so a sum of 1; one logarithm for the product.
            double product = 1;
            for (std::size_t k = 0; k < loci.size(); ++k) {
              double dot = 0;
              const double* gk = g.data() + loci[k].offset;
              const double* q = rebuilt[d].marginal[k].data();
              for (std::size_t t = 0; t < loci[k].alleles; ++t) dot += q[t] * gk[t];
              product *= dot;
            }
            score += std::log(product);
            if (score > best) {
              best = score;
              joins[r] = static_cast<int>(d);
            }
          }
          delta[r] = best - stay;
        }
      });
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (joins[r] < 0 || own(rows[r]) == 0) continue;
        BestRow& row = rows[r];
        const IndexedGenotype* partner = parentOf(other(row));
        const double odds = delta[r];
        // The named explanation is now the runner-up.
        row.runnerUpMother = row.mother;
        row.runnerUpFather = row.father;
        (maternal ? row.mother : row.father) = 0;
        (maternal ? row.motherPosterior : row.fatherPosterior) = 0;
        row.posterior = 1 / (1 + std::exp(-odds));
        row.delta = odds;
        row.runnerUpPosterior = 1 - row.posterior;
        row.lod =
            maternal ? model.lod(sons[r], nullptr, partner) : model.lod(sons[r], partner, nullptr);
        std::vector<std::size_t> typedLoci;
        for (std::size_t k = 0; k < loci.size(); ++k) {
          if (sons[r][2 * k] != UNTYPED) typedLoci.push_back(k);
        }
        row.loci = 0;
        row.offsets.clear();
        describe(model, maternal ? nullptr : partner, maternal ? partner : nullptr, sons[r],
                 typedLoci, row);
        ++out.reassigned;
      }
    }

    std::vector<int>& family = maternal ? out.motherFamily : out.fatherFamily;
    const std::size_t first = out.parents.size() - rebuilt.size();
    for (std::size_t d = 0; d < rebuilt.size(); ++d) {
      UnsampledParent& parent = out.parents[first + d];
      parent.label = static_cast<int>(d) + 1;
      for (const std::size_t r : rebuilt[d].rows) family[r] = parent.label;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (joins[r] >= 0) family[r] = static_cast<int>(joins[r]) + 1;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (family[r] > 0) {
        out.parents[first + static_cast<std::size_t>(family[r]) - 1].offspring.push_back(
            rows[r].offspring);
      }
    }
  }
  return out;
}
