#include "stats/parentageModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <utility>

#include "formats/lociTable.h"
#include "model/alleles.h"

namespace {

// Keeps a log finite where a caller's allele has no chance at all.
constexpr double TINY = 1e-300;

// Whole ladder steps from t to o, or 0 when o is off t's ladder (or o == t).
std::int64_t stepsBetween(int o, int t, int step) {
  const std::int64_t d = std::llabs(static_cast<std::int64_t>(o) - static_cast<std::int64_t>(t));
  if (step <= 0 || d % step != 0) return 0;
  return d / step;
}

// P(o | t) at [o * n + t], and of each t the terms of its misreads that R(g, o) is summed from:
// off the diagonal P(o | t) = E * (shift[t] * S(o | t) + spread[t] * p(o)), S(o | t) =
// r^(d(o,t) - 1) / ladder[t].
struct Misread {
  std::vector<double> matrix;
  std::vector<double> shift;
  std::vector<double> spread;
  std::vector<double> ladder;
};

Misread misreadOf(const LocusAlleles& locus, const ModelParameters& parameters) {
  const std::size_t n = locus.alleles.size();
  Misread m;
  m.matrix.assign(n * n, 0.0);
  m.shift.assign(n, 0.0);
  m.spread.assign(n, 0.0);
  m.ladder.assign(n, 0.0);
  if (n == 1) {
    m.matrix[0] = 1;
    return m;
  }
  const double e = parameters.error;
  for (std::size_t t = 0; t < n; ++t) {
    double ladder = 0;
    for (std::size_t o = 0; o < n; ++o) {
      const std::int64_t d = stepsBetween(locus.alleles[o], locus.alleles[t], locus.step);
      if (o != t && d > 0) ladder += std::pow(parameters.shiftDecay, static_cast<double>(d - 1));
    }
    const double shift = ladder > 0 ? parameters.shiftShare : 0.0;
    const double others = 1 - locus.frequency[t];
    m.shift[t] = shift;
    m.ladder[t] = ladder;
    // An allele that is all of the population (others 0) has no other to be misread as by
    // frequency; its misreads then all shift.
    m.spread[t] = others > 0 ? (1 - shift) / others : 0.0;
    for (std::size_t o = 0; o < n; ++o) {
      double p = 0;
      if (o == t) {
        p = 1 - e;
      } else {
        const std::int64_t d = stepsBetween(locus.alleles[o], locus.alleles[t], locus.step);
        const double onLadder =
            d > 0 ? std::pow(parameters.shiftDecay, static_cast<double>(d - 1)) / ladder : 0.0;
        const double byFrequency = others > 0 ? locus.frequency[o] / others : 0.0;
        const double spread = others > 0 ? 1 - shift : 0.0;
        p = e * (shift * onLadder + spread * byFrequency);
      }
      m.matrix[o * n + t] = p;
    }
  }
  return m;
}

// W(g, o) = sum_t w(t) S(g | t) S(o | t) with w(t) = p(t) shift[t]^2, at [g * n + o]: the one part
// of R that sums over a third allele. S(g | t) and S(o | t) are both non-zero only on one
// ladder, where with y the position in steps r^(|y_g - y_t| - 1) r^(|y_o - y_t| - 1) is, for
// y_g < y_o, r^(y_o - y_g) r^(2 (y_g - y_t - 1)) below g, r^(y_o - y_g - 2) between, and
// r^(y_o - y_g) r^(2 (y_t - y_o - 1)) above o. Running sums of each along the ladder give every
// pair at once, so the cost is n^2, not n^3.
std::vector<double> ladderTerms(const LocusAlleles& locus, const Misread& m, double r) {
  const std::size_t n = locus.alleles.size();
  std::vector<double> terms(n * n, 0.0);
  if (n < 2 || locus.step <= 0) return terms;
  const auto step = static_cast<std::int64_t>(locus.step);
  // The ladders: alleles of one remainder by the step, ascending as the alleles are.
  std::vector<std::vector<std::size_t>> ladders;
  {
    std::vector<std::pair<std::int64_t, std::size_t>> byRemainder(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t a = locus.alleles[i];
      byRemainder[i] = {((a % step) + step) % step, i};
    }
    std::stable_sort(byRemainder.begin(), byRemainder.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t i = 0; i < n; ++i) {
      if (i == 0 || byRemainder[i].first != byRemainder[i - 1].first) ladders.emplace_back();
      ladders.back().push_back(byRemainder[i].second);
    }
  }
  const auto power = [r](std::int64_t exponent) {
    return std::pow(r, static_cast<double>(exponent));
  };
  for (const std::vector<std::size_t>& ladder : ladders) {
    const std::size_t size = ladder.size();
    if (size < 2) continue;
    std::vector<std::int64_t> y(size);
    std::vector<double> w(size);
    for (std::size_t j = 0; j < size; ++j) {
      const std::size_t t = ladder[j];
      y[j] = (static_cast<std::int64_t>(locus.alleles[t]) - locus.alleles[ladder[0]]) / step;
      w[j] = m.ladder[t] > 0
                 ? locus.frequency[t] * m.shift[t] * m.shift[t] / (m.ladder[t] * m.ladder[t])
                 : 0.0;
    }
    std::vector<double> below(size, 0.0);
    std::vector<double> above(size, 0.0);
    std::vector<double> before(size + 1, 0.0);
    for (std::size_t j = 1; j < size; ++j) {
      const std::int64_t gap = y[j] - y[j - 1];
      below[j] = power(2 * gap) * below[j - 1] + w[j - 1] * power(2 * (gap - 1));
    }
    for (std::size_t j = size - 1; j-- > 0;) {
      const std::int64_t gap = y[j + 1] - y[j];
      above[j] = power(2 * gap) * above[j + 1] + w[j + 1] * power(2 * (gap - 1));
    }
    for (std::size_t j = 0; j < size; ++j) before[j + 1] = before[j] + w[j];
    for (std::size_t j = 0; j < size; ++j) {
      const std::size_t g = ladder[j];
      terms[g * n + g] = below[j] + above[j];
      for (std::size_t k = j + 1; k < size; ++k) {
        const std::size_t o = ladder[k];
        const std::int64_t apart = y[k] - y[j];
        double sum = power(apart) * (below[j] + above[k]);
        if (k > j + 1) sum += power(apart - 2) * (before[k] - before[j + 1]);
        terms[g * n + o] = sum;
        terms[o * n + g] = sum;
      }
    }
  }
  return terms;
}

// R(g, o) m(g) = sum_t p(t) P(g | t) P(o | t), summed by its parts: t = g or t = o, where one
// read is right, and otherwise E^2 times the ladder part W, the crossed parts V and the frequency
// part C, each of which needs no third allele but W (ladderTerms).
std::vector<double> fromTypedOf(const LocusAlleles& locus, const Misread& m,
                                const std::vector<double>& population,
                                const ModelParameters& parameters) {
  const std::size_t n = locus.alleles.size();
  const std::vector<double>& p = locus.frequency;
  std::vector<double> out(n * n, 0.0);
  if (n == 1) {
    out[0] = 1;
    return out;
  }
  const double e = parameters.error;
  const double r = parameters.shiftDecay;
  // E Q(o | t) = P(o | t) off the diagonal; with E = 0 no misread happens and R is the identity.
  const auto onLadder = [&](std::size_t o, std::size_t t) {
    const std::int64_t d = stepsBetween(locus.alleles[o], locus.alleles[t], locus.step);
    return d > 0 && m.ladder[t] > 0 ? std::pow(r, static_cast<double>(d - 1)) / m.ladder[t] : 0.0;
  };
  const auto q = [&](std::size_t o, std::size_t t) {
    return m.shift[t] * onLadder(o, t) + m.spread[t] * p[o];
  };
  // V(x) = sum_t p(t) shift[t] spread[t] S(x | t), C = sum_t p(t) spread[t]^2.
  std::vector<double> crossed(n, 0.0);
  double common = 0;
  for (std::size_t t = 0; t < n; ++t) {
    common += p[t] * m.spread[t] * m.spread[t];
    const double weight = p[t] * m.shift[t] * m.spread[t];
    if (weight == 0) continue;
    for (std::size_t x = 0; x < n; ++x) crossed[x] += weight * onLadder(x, t);
  }
  const std::vector<double> ladder = ladderTerms(locus, m, r);
  for (std::size_t g = 0; g < n; ++g) {
    for (std::size_t o = 0; o < n; ++o) {
      double third = ladder[g * n + o];
      double sum = 0;
      if (g == o) {
        const double c = m.spread[g];
        third += 2 * p[g] * crossed[g] + p[g] * p[g] * (common - p[g] * c * c);
        sum = p[g] * (1 - e) * (1 - e);
      } else {
        const double cg = m.spread[g];
        const double co = m.spread[o];
        third += p[o] * (crossed[g] - p[o] * m.shift[o] * co * onLadder(g, o)) +
                 p[g] * (crossed[o] - p[g] * m.shift[g] * cg * onLadder(o, g)) +
                 p[g] * p[o] * (common - p[g] * cg * cg - p[o] * co * co);
        sum = e * (1 - e) * (p[g] * q(o, g) + p[o] * q(g, o));
      }
      out[g * n + o] = (sum + e * e * third) / population[g];
    }
  }
  return out;
}

// The deconvolution's rounds at most and its stop, on the largest change of a frequency; the
// rounds after an allele is taken out; the loci whose rare alleles are tested (each test costs a
// deconvolution), the frequency under which an allele is tested, and the chi-square of one degree
// of freedom at p = 0.001, above which its absence is rejected.
constexpr int UNREAD_ROUNDS = 200;
constexpr double UNREAD_TOLERANCE = 1e-7;
constexpr int UNREAD_RETRY_ROUNDS = 30;
constexpr std::size_t UNREAD_TESTED_ALLELES = 100;
constexpr double UNREAD_RARE = 0.05;
constexpr double UNREAD_REJECTED = 10.828;

std::string pastTheBound(std::size_t k, std::size_t n, const std::vector<std::string>& names) {
  return locusLabel(k, names) + " holds " + std::to_string(n) +
         " distinct alleles, more than the model takes (" + std::to_string(MAX_MODEL_ALLELES) +
         "); raw sizes from sequencing reads are the usual cause: bin them into alleles first";
}

}  // namespace

namespace {

// One locus's reads and the misread's shape, for the frequencies behind them.
class Unread {
 public:
  Unread(const LocusAlleles& locus, const ModelParameters& parameters, std::vector<double> readOf,
         double readsOf)
      : n(locus.alleles.size()),
        e(parameters.error),
        read(std::move(readOf)),
        reads(readsOf),
        shape(misreadOf(locus, parameters)),
        shifted(n * n, 0.0),
        typed(n),
        next(n) {
    // The shift part of P(o | t) does not depend on p: made once.
    for (std::size_t t = 0; t < n; ++t) {
      if (shape.ladder[t] <= 0) continue;
      for (std::size_t o = 0; o < n; ++o) {
        const std::int64_t d = stepsBetween(locus.alleles[o], locus.alleles[t], locus.step);
        if (o != t && d > 0) {
          shifted[o * n + t] = shape.shift[t] *
                               std::pow(parameters.shiftDecay, static_cast<double>(d - 1)) /
                               shape.ladder[t];
        }
      }
    }
  }

  // EM over the true allele of each read, from p.
  void deconvolve(std::vector<double>& p, int rounds) {
    for (int round = 0; round < rounds; ++round) {
      population(p);
      double change = 0;
      for (std::size_t t = 0; t < n; ++t) {
        double sum = 0;
        for (std::size_t o = 0; o < n; ++o) sum += read[o] * misread(p, o, t) / typed[o];
        next[t] = p[t] * sum;
        change = std::max(change, std::fabs(next[t] - p[t]));
      }
      p.swap(next);
      if (change < UNREAD_TOLERANCE) break;
    }
  }

  // ln of the chance of the reads, each a population allele typed.
  double logLikelihood(const std::vector<double>& p) {
    population(p);
    double sum = 0;
    for (std::size_t o = 0; o < n; ++o) {
      if (read[o] > 0) sum += reads * read[o] * std::log(typed[o]);
    }
    return sum;
  }

 private:
  double misread(const std::vector<double>& p, std::size_t o, std::size_t t) const {
    if (o == t) return 1 - e;
    const double others = 1 - p[t];
    const double spread = others > 0 ? (1 - shape.shift[t]) * p[o] / others : 0.0;
    return e * (shifted[o * n + t] + spread);
  }
  void population(const std::vector<double>& p) {
    for (std::size_t o = 0; o < n; ++o) {
      double m = 0;
      for (std::size_t t = 0; t < n; ++t) m += p[t] * misread(p, o, t);
      typed[o] = std::max(m, TINY);
    }
  }

  std::size_t n;
  double e;
  std::vector<double> read;  // each allele's share of the reads
  double reads;
  Misread shape;
  std::vector<double> shifted;
  std::vector<double> typed;  // m(o) at the last p
  std::vector<double> next;
};

LocusAlleles unreadLocus(LocusAlleles locus, const ModelParameters& parameters) {
  const std::size_t n = locus.alleles.size();
  if (n < 2 || n > UNREAD_MAX_ALLELES || parameters.error <= 0 || locus.unseen <= 0) {
    return locus;
  }
  // The reads as counted, without the pseudo-count of each allele.
  std::vector<double> read = locus.frequency;
  double reads = 0;
  for (double& r : read) {
    r = std::max(r / locus.unseen - 1, 0.0);
    reads += r;
  }
  if (reads <= 0) return locus;
  for (double& r : read) r /= reads;
  Unread unread(locus, parameters, read, reads);
  std::vector<double>& p = locus.frequency;
  p = read;
  unread.deconvolve(p, UNREAD_ROUNDS);
  // An allele whose reads its neighbours' misreads explain as well (no likelihood-ratio test
  // rejects its absence) is taken as no true allele: left as a true allele of small frequency,
  // it would be what every parent typed with it carries, and only a high error rate would say
  // otherwise. The rarest are tried first.
  if (n > UNREAD_TESTED_ALLELES) return locus;
  std::vector<std::size_t> order(n);
  for (std::size_t t = 0; t < n; ++t) order[t] = t;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
  double with = unread.logLikelihood(p);
  for (const std::size_t t : order) {
    if (p[t] <= 0 || p[t] >= UNREAD_RARE) continue;
    std::vector<double> without = p;
    without[t] = 0;
    const double rest = 1 - p[t];
    for (double& x : without) x /= rest;
    unread.deconvolve(without, UNREAD_RETRY_ROUNDS);
    const double at = unread.logLikelihood(without);
    if (2 * (with - at) >= UNREAD_REJECTED) continue;
    p = std::move(without);
    with = at;
  }
  return locus;
}

}  // namespace

std::vector<LocusAlleles> unreadFrequencies(std::vector<LocusAlleles> loci,
                                            const ModelParameters& parameters) {
  for (LocusAlleles& locus : loci) locus = unreadLocus(std::move(locus), parameters);
  return loci;
}

std::optional<Problem> tooManyAlleles(const std::vector<LocusAlleles>& loci,
                                      const std::vector<std::string>& names) {
  for (std::size_t k = 0; k < loci.size(); ++k) {
    if (loci[k].alleles.size() > MAX_MODEL_ALLELES) {
      return Problem{pastTheBound(k, loci[k].alleles.size(), names)};
    }
  }
  return std::nullopt;
}

ParentageModel::ParentageModel(std::vector<LocusAlleles> perLocus,
                               const ModelParameters& parameters)
    : values(parameters) {
  loci.reserve(perLocus.size());
  for (LocusAlleles& alleles : perLocus) {
    Locus locus;
    const std::size_t k = loci.size();
    locus.null = k < parameters.nulls.size() ? std::clamp(parameters.nulls[k], 0.0, 0.99) : 0.0;
    locus.alleles = std::move(alleles);
    const std::size_t n = locus.alleles.alleles.size();
    if (n > MAX_MODEL_ALLELES) throw std::length_error(pastTheBound(k, n, {}));
    Misread misread = misreadOf(locus.alleles, parameters);
    locus.population.assign(n, 0.0);
    for (std::size_t o = 0; o < n; ++o) {
      for (std::size_t t = 0; t < n; ++t) {
        locus.population[o] += locus.alleles.frequency[t] * misread.matrix[o * n + t];
      }
      locus.population[o] = std::max(locus.population[o], TINY);
    }
    locus.fromTyped = fromTypedOf(locus.alleles, misread, locus.population, parameters);
    locus.misread = std::move(misread.matrix);
    loci.push_back(std::move(locus));
  }
}

IndexedGenotype ParentageModel::indexed(const Punto& genotype) const {
  IndexedGenotype out(2 * loci.size(), UNTYPED);
  for (std::size_t k = 0; k < loci.size() && k < genotype.size(); ++k) {
    const std::vector<int>& alleles = loci[k].alleles.alleles;
    std::int16_t index[2] = {UNTYPED, UNTYPED};
    const int typed[2] = {genotype[k].first, genotype[k].second};
    for (int j = 0; j < 2; ++j) {
      if (!isTyped(typed[j])) continue;
      const auto at = std::lower_bound(alleles.begin(), alleles.end(), typed[j]);
      if (at != alleles.end() && *at == typed[j]) {
        index[j] = static_cast<std::int16_t>(at - alleles.begin());
      }
    }
    // Half a locus says nothing the model can use.
    if (index[0] == UNTYPED || index[1] == UNTYPED) continue;
    out[2 * k] = index[0];
    out[2 * k + 1] = index[1];
  }
  return out;
}

double ParentageModel::transmitted(std::size_t k, int g1, int g2, int o) const {
  if (g1 == UNTYPED || g2 == UNTYPED) return unrelated(k, o);
  if (g1 == g2 && loci[k].null > 0) return (1 - transmittedNull(k, g1, g2)) * fromTyped(k, g1, o);
  return 0.5 * (fromTyped(k, g1, o) + fromTyped(k, g2, o));
}

double ParentageModel::transmittedNull(std::size_t k, int g1, int g2) const {
  const double v = loci[k].null;
  if (g1 == UNTYPED || g2 == UNTYPED) return v;
  if (g1 != g2 || v == 0) return 0;
  return v / (unrelated(k, g1) + 2 * v);
}

double ParentageModel::homozygoteWeight(std::size_t k, int o) const {
  const double u = unrelated(k, o);
  return u / (u + 2 * loci[k].null);
}

double ParentageModel::locusRatio(std::size_t k, int o1, int o2, const std::int16_t* mother,
                                  const std::int16_t* father, bool motherRelative,
                                  bool fatherRelative) const {
  const auto e = [&](const std::int16_t* parent, bool relative, int o) {
    if (parent == nullptr) return unrelated(k, o);
    return relative ? relativeTransmitted(k, parent[0], parent[1], o)
                    : transmitted(k, parent[0], parent[1], o);
  };
  const auto eM = [&](int o) { return e(mother, motherRelative, o); };
  const auto eF = [&](int o) { return e(father, fatherRelative, o); };
  const double m1 = unrelated(k, o1);
  const double m2 = unrelated(k, o2);
  double ratio = eM(o1) * eF(o2);
  if (o1 != o2) {
    ratio = 0.5 * (ratio + eM(o2) * eF(o1));
  } else if (const double v = loci[k].null; v > 0) {
    const auto z = [&](const std::int16_t* parent, bool relative) {
      if (parent == nullptr) return v;
      return relative ? relativeTransmittedNull(k, parent[0], parent[1])
                      : transmittedNull(k, parent[0], parent[1]);
    };
    ratio += z(mother, motherRelative) * eF(o1) + eM(o1) * z(father, fatherRelative);
    return ratio / (m1 * (m1 + 2 * v));
  }
  return ratio / (m1 * m2);
}

double ParentageModel::lod(const IndexedGenotype& offspring, const IndexedGenotype* mother,
                           const IndexedGenotype* father, bool motherRelative,
                           bool fatherRelative) const {
  double sum = 0;
  for (std::size_t k = 0; k < loci.size(); ++k) {
    const int o1 = offspring[2 * k];
    const int o2 = offspring[2 * k + 1];
    if (o1 == UNTYPED) continue;
    sum += std::log(std::max(
        locusRatio(k, o1, o2, mother ? mother->data() + 2 * k : nullptr,
                   father ? father->data() + 2 * k : nullptr, motherRelative, fatherRelative),
        TINY));
  }
  return sum;
}

double logPriorOf(bool motherSampled, bool fatherSampled, double unsampledMothers,
                  double unsampledFathers, std::size_t mothers, std::size_t fathers) {
  const double mother =
      motherSampled ? (1 - unsampledMothers) / static_cast<double>(mothers) : unsampledMothers;
  const double father =
      fatherSampled ? (1 - unsampledFathers) / static_cast<double>(fathers) : unsampledFathers;
  return std::log(std::max(mother, TINY)) + std::log(std::max(father, TINY));
}

double ParentageModel::logPrior(bool motherSampled, bool fatherSampled, std::size_t mothers,
                                std::size_t fathers) const {
  // The unsampled side's share is the unrelated rest, u (1 - q).
  return logPriorOf(motherSampled, fatherSampled, values.unsampledMothers, values.unsampledFathers,
                    mothers, fathers) +
         (motherSampled ? 0 : std::log(std::max(1 - values.relativeMothers, TINY))) +
         (fatherSampled ? 0 : std::log(std::max(1 - values.relativeFathers, TINY)));
}

double ParentageModel::relativeLogOffset(bool mother) const {
  const double u = mother ? values.unsampledMothers : values.unsampledFathers;
  const double q = mother ? values.relativeMothers : values.relativeFathers;
  if (u <= 0 || q <= 0) return -HUGE_VAL;
  return std::log(u * q) - std::log(std::max(1 - u, TINY));
}

ParentageModel::Misreads ParentageModel::misreads(std::size_t k, int o1, int o2,
                                                  const std::int16_t* mother,
                                                  const std::int16_t* father) const {
  const Locus& locus = loci[k];
  const std::size_t n = locus.alleles.alleles.size();
  const double keep = 1 - values.error;
  const std::vector<double>& p = locus.alleles.frequency;
  // For a parent typed g: the chance its true allele is not g, r_g(t != g).
  const auto wrongTyped = [&](int g) {
    const auto gi = static_cast<std::size_t>(g);
    return 1 - p[gi] * keep / locus.population[gi];
  };
  // e(o) and the expected misreads that come with it (the parent's two typed alleles and the
  // offspring's o), summed over the parent's true alleles.
  // With a null allele, z and its misreads: the carrier's one read of its visible allele.
  struct Side {
    double e = 0;
    double errors = 0;
    double z = 0;
    double zErrors = 0;
  };
  const double v = locus.null;
  const auto side = [&](const std::int16_t* parent, int o) {
    const auto oi = static_cast<std::size_t>(o);
    Side s;
    if (parent == nullptr || parent[0] == UNTYPED) {
      s.e = (1 - v) * locus.population[oi];
      s.errors = (1 - v) * (locus.population[oi] - p[oi] * keep);
      s.z = v;
      return s;
    }
    // The misreads of the transmitted allele's read and the offspring's, and of the other read.
    double transmittedErrors = 0;
    double otherErrors = 0;
    for (int j = 0; j < 2; ++j) {
      const auto g = static_cast<std::size_t>(parent[j]);
      const int other = parent[1 - j];
      double r = 0;
      double wrong = 0;
      for (std::size_t t = 0; t < n; ++t) {
        const double w = p[t] * locus.misread[g * n + t] * locus.misread[oi * n + t];
        r += w;
        wrong += w * ((t != g ? 1 : 0) + (t != oi ? 1 : 0));
      }
      r /= locus.population[g];
      wrong /= locus.population[g];
      s.e += 0.5 * r;
      transmittedErrors += 0.5 * wrong;
      otherErrors += 0.5 * r * wrongTyped(other);
    }
    s.errors = transmittedErrors + otherErrors;
    if (v > 0 && parent[0] == parent[1]) {
      // A carrier (weight 2z) passes on its visible allele half the time, and its other read is
      // the null's, which cannot be misread.
      s.z = transmittedNull(k, parent[0], parent[1]);
      s.e *= 1 - s.z;
      s.errors = (1 - s.z) * transmittedErrors + (1 - 2 * s.z) * otherErrors;
      s.zErrors = s.z * wrongTyped(parent[0]);
    }
    return s;
  };
  const Side m1 = side(mother, o1);
  const Side f2 = side(father, o2);
  double likelihood = m1.e * f2.e;
  double expected = m1.errors * f2.e + m1.e * f2.errors;
  if (o1 != o2) {
    const Side m2 = side(mother, o2);
    const Side f1 = side(father, o1);
    likelihood += m2.e * f1.e;
    expected += m2.errors * f1.e + m2.e * f1.errors;
  } else if (v > 0) {
    likelihood += m1.z * f2.e + m1.e * f2.z;
    expected += m1.zErrors * f2.e + m1.z * f2.errors + m1.errors * f2.z + m1.e * f2.zErrors;
  }
  Misreads out;
  out.expected = likelihood > 0 ? expected / likelihood : 0;
  out.alleles = 2;
  for (const std::int16_t* parent : {mother, father}) {
    if (parent != nullptr && parent[0] != UNTYPED) out.alleles += 2;
  }
  return out;
}

std::vector<double> posteriorsOf(const std::vector<double>& logScores) {
  std::vector<double> out(logScores.size(), 0.0);
  if (logScores.empty()) return out;
  const double top = *std::max_element(logScores.begin(), logScores.end());
  double sum = 0;
  for (std::size_t i = 0; i < logScores.size(); ++i) {
    // Below e^-60 of the top a term cannot show in a double sum of a few million.
    if (logScores[i] < top - NEGLIGIBLE_LOG) continue;
    out[i] = std::exp(logScores[i] - top);
    sum += out[i];
  }
  for (double& x : out) x /= sum;
  return out;
}
