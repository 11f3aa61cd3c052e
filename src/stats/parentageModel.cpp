#include "stats/parentageModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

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

std::vector<double> misreadMatrix(const LocusAlleles& locus, const ModelParameters& parameters) {
  const std::size_t n = locus.alleles.size();
  std::vector<double> matrix(n * n, 0.0);
  if (n == 1) {
    matrix[0] = 1;
    return matrix;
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
    for (std::size_t o = 0; o < n; ++o) {
      double p = 0;
      if (o == t) {
        p = 1 - e;
      } else {
        const std::int64_t d = stepsBetween(locus.alleles[o], locus.alleles[t], locus.step);
        const double onLadder =
            d > 0 ? std::pow(parameters.shiftDecay, static_cast<double>(d - 1)) / ladder : 0.0;
        // An allele that is all of the population (others 0) has no other to be misread as
        // by frequency; its misreads then all shift.
        const double byFrequency = others > 0 ? locus.frequency[o] / others : 0.0;
        const double spread = others > 0 ? 1 - shift : 0.0;
        p = e * (shift * onLadder + spread * byFrequency);
      }
      matrix[o * n + t] = p;
    }
  }
  return matrix;
}

}  // namespace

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
    locus.misread = misreadMatrix(locus.alleles, parameters);
    locus.population.assign(n, 0.0);
    for (std::size_t o = 0; o < n; ++o) {
      for (std::size_t t = 0; t < n; ++t) {
        locus.population[o] += locus.alleles.frequency[t] * locus.misread[o * n + t];
      }
      locus.population[o] = std::max(locus.population[o], TINY);
    }
    locus.fromTyped.assign(n * n, 0.0);
    for (std::size_t g = 0; g < n; ++g) {
      for (std::size_t o = 0; o < n; ++o) {
        double sum = 0;
        for (std::size_t t = 0; t < n; ++t) {
          sum += locus.alleles.frequency[t] * locus.misread[g * n + t] * locus.misread[o * n + t];
        }
        locus.fromTyped[g * n + o] = sum / locus.population[g];
      }
    }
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
                                  const std::int16_t* father) const {
  const auto e = [&](const std::int16_t* parent, int o) {
    return parent == nullptr ? unrelated(k, o) : transmitted(k, parent[0], parent[1], o);
  };
  const double m1 = unrelated(k, o1);
  const double m2 = unrelated(k, o2);
  double ratio = e(mother, o1) * e(father, o2);
  if (o1 != o2) {
    ratio = 0.5 * (ratio + e(mother, o2) * e(father, o1));
  } else if (const double v = loci[k].null; v > 0) {
    const auto z = [&](const std::int16_t* parent) {
      return parent == nullptr ? v : transmittedNull(k, parent[0], parent[1]);
    };
    ratio += z(mother) * e(father, o1) + e(mother, o1) * z(father);
    return ratio / (m1 * (m1 + 2 * v));
  }
  return ratio / (m1 * m2);
}

double ParentageModel::lod(const IndexedGenotype& offspring, const IndexedGenotype* mother,
                           const IndexedGenotype* father) const {
  double sum = 0;
  for (std::size_t k = 0; k < loci.size(); ++k) {
    const int o1 = offspring[2 * k];
    const int o2 = offspring[2 * k + 1];
    if (o1 == UNTYPED) continue;
    sum += std::log(std::max(locusRatio(k, o1, o2, mother ? mother->data() + 2 * k : nullptr,
                                        father ? father->data() + 2 * k : nullptr),
                             TINY));
  }
  return sum;
}

double ParentageModel::logPrior(bool motherSampled, bool fatherSampled, std::size_t mothers,
                                std::size_t fathers) const {
  const double um = values.unsampledMothers;
  const double uf = values.unsampledFathers;
  const double mother = motherSampled ? (1 - um) / static_cast<double>(mothers) : um;
  const double father = fatherSampled ? (1 - uf) / static_cast<double>(fathers) : uf;
  return std::log(std::max(mother, TINY)) + std::log(std::max(father, TINY));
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
