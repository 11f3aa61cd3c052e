/*
 * Scores an offspring's genotype against candidate parents as a sum over loci of natural log
 * likelihood ratios, parentage over unrelated. prepare must run first: it works out what depends
 * on the offspring alone, and trio, pair and the two offset methods then reuse it for one
 * candidate after another. All of them get the chance of an observed allele from emit, so the
 * scores and the reported distances rest on the same error model.
 */
#include "stats/likelihood.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// Shifts of more steps than this weigh less than 1e-19 at the default decay; their weight is
// computed when met rather than kept.
constexpr std::size_t SHIFTS = 64;

// Widened before subtracting, since the difference of two ints of opposite sign can overflow an
// int.
std::int64_t gap(int x, int y) {
  return std::llabs(static_cast<std::int64_t>(x) - static_cast<std::int64_t>(y));
}

bool typedLocus(const Par& p) { return isTyped(p.first) && isTyped(p.second); }

}  // namespace

// The factor 0.5 splits the weight between shifts up and down. At decay 0.5 one step weighs 0.25,
// two 0.125, three 0.0625; entry 0 is not used, as emit returns early for equal alleles.
Likelihood::Likelihood(std::vector<LocusAlleles> alleles, ErrorModel errors)
    : loci(std::move(alleles)), model(errors) {
  shiftWeight.resize(SHIFTS + 1);
  for (std::size_t d = 1; d <= SHIFTS; ++d) {
    shiftWeight[d] =
        0.5 * (1 - model.shiftDecay) * std::pow(model.shiftDecay, static_cast<double>(d - 1));
  }
}

double Likelihood::emit(int o, double frequency, int t, int step) const {
  if (o == t) return 1 - model.error;
  const std::int64_t d = gap(o, t);
  double shift = 0;
  if (d % step == 0) {
    const std::int64_t steps = d / step;
    shift = steps <= static_cast<std::int64_t>(SHIFTS)
                ? shiftWeight[static_cast<std::size_t>(steps)]
                : 0.5 * (1 - model.shiftDecay) *
                      std::pow(model.shiftDecay, static_cast<double>(steps - 1));
  }
  return model.error * (model.shiftShare * shift + (1 - model.shiftShare) * frequency);
}

double Likelihood::observed(std::size_t k, int o, int t) const {
  return emit(o, loci[k].frequencyOf(o), t, loci[k].step);
}

double Likelihood::unrelated(std::size_t k, int o) const {
  // Computed per offspring allele: a locus has tens of alleles, an offspring is prepared once.
  const LocusAlleles& locus = loci[k];
  const double p = locus.frequencyOf(o);
  double sum = 0;
  for (std::size_t i = 0; i < locus.alleles.size(); ++i) {
    sum += locus.frequency[i] * emit(o, p, locus.alleles[i], locus.step);
  }
  return sum;
}

// The result has as many loci as the offspring. Those past the model's loci, and those lacking an
// allele, keep typed = false and q = 0, so users must test typed before they divide by q.
Likelihood::Offspring Likelihood::prepare(const Punto& son) const {
  Offspring prepared;
  prepared.loci.resize(son.size());
  for (std::size_t k = 0; k < son.size() && k < loci.size(); ++k) {
    Offspring::Locus& l = prepared.loci[k];
    l.o1 = son[k].first;
    l.o2 = son[k].second;
    l.typed = typedLocus(son[k]);
    if (!l.typed) continue;
    l.p1 = loci[k].frequencyOf(l.o1);
    l.p2 = loci[k].frequencyOf(l.o2);
    l.q1 = unrelated(k, l.o1);
    l.q2 = unrelated(k, l.o2);
  }
  return prepared;
}

LodScore Likelihood::trio(const Offspring& son, const Punto& mother, const Punto& father) const {
  LodScore score;
  for (std::size_t k = 0; k < son.loci.size(); ++k) {
    const Offspring::Locus& l = son.loci[k];
    // l.typed comes first: it is false for loci the model does not have, which keeps loci[k] below
    // in range. The parents need an entry for every locus typed in the offspring.
    if (!l.typed || !typedLocus(mother[k]) || !typedLocus(father[k])) continue;
    const int step = loci[k].step;
    // Each parent's two alleles are equally likely to be the one transmitted.
    const double m1 =
        emit(l.o1, l.p1, mother[k].first, step) + emit(l.o1, l.p1, mother[k].second, step);
    const double f1 =
        emit(l.o1, l.p1, father[k].first, step) + emit(l.o1, l.p1, father[k].second, step);
    double ratio = 0;
    // Each sum over a parent's two alleles still lacks its factor 1/2, which the divisors supply.
    // Homozygous: (m1 / 2)(f1 / 2) over q1^2.
    if (l.o1 == l.o2) {
      ratio = m1 * f1 / (4 * l.q1 * l.q1);
    } else {
      const double m2 =
          emit(l.o2, l.p2, mother[k].first, step) + emit(l.o2, l.p2, mother[k].second, step);
      const double f2 =
          emit(l.o2, l.p2, father[k].first, step) + emit(l.o2, l.p2, father[k].second, step);
      // Two ways round, each with 1/4, over 2 q1 q2 for an unrelated heterozygote, hence 8.
      // Without errors, parents 10/10 and 12/12 of a 10/12 offspring give m1 = f2 = 2 and m2 = f1
      // = 0; with q1 = 0.1 and q2 = 0.2 the ratio is 4 / 0.16 = 25.
      ratio = (m1 * f2 + m2 * f1) / (8 * l.q1 * l.q2);
    }
    score.lod += std::log(ratio);
    ++score.loci;
  }
  return score;
}

LodScore Likelihood::pair(const Offspring& son, const Punto& parent) const {
  LodScore score;
  for (std::size_t k = 0; k < son.loci.size(); ++k) {
    const Offspring::Locus& l = son.loci[k];
    if (!l.typed || !typedLocus(parent[k])) continue;
    const int step = loci[k].step;
    const double a1 =
        emit(l.o1, l.p1, parent[k].first, step) + emit(l.o1, l.p1, parent[k].second, step);
    double ratio = 0;
    if (l.o1 == l.o2) {
      // The second copy comes from the population in both hypotheses, so one q1 cancels.
      ratio = a1 / (2 * l.q1);
    } else {
      const double a2 =
          emit(l.o2, l.p2, parent[k].first, step) + emit(l.o2, l.p2, parent[k].second, step);
      // Without errors, a 10/10 parent of a 10/12 offspring has a1 = 2 and a2 = 0, which leaves 1
      // / (2 q1): 5 at q1 = 0.1.
      ratio = (a1 * l.q2 + a2 * l.q1) / (4 * l.q1 * l.q2);
    }
    score.lod += std::log(ratio);
    ++score.loci;
  }
  return score;
}

std::vector<int> Likelihood::trioOffsets(const Offspring& son, const Punto& mother,
                                         const Punto& father) const {
  std::vector<int> offsets(son.loci.size(), -1);
  for (std::size_t k = 0; k < son.loci.size(); ++k) {
    const Offspring::Locus& l = son.loci[k];
    if (!l.typed || !typedLocus(mother[k]) || !typedLocus(father[k])) continue;
    const int step = loci[k].step;
    // Below any probability, so the first explanation is taken even at 0 and a compared locus
    // never keeps -1. On a tie the earlier explanation stays.
    double best = -1;
    for (int x : {mother[k].first, mother[k].second}) {
      for (int y : {father[k].first, father[k].second}) {
        // o1 from the mother and o2 from the father, then the other way round.
        for (const auto& [a, b] : {std::pair{x, y}, std::pair{y, x}}) {
          const double p = emit(l.o1, l.p1, a, step) * emit(l.o2, l.p2, b, step);
          if (p > best) {
            best = p;
            offsets[k] = static_cast<int>(gap(l.o1, a) + gap(l.o2, b));
          }
        }
      }
    }
  }
  return offsets;
}

// Each explanation is weighted by the chance q of the allele the parent leaves unexplained, so the
// distance kept belongs to the likelier split and need not be the smallest.
std::vector<int> Likelihood::pairOffsets(const Offspring& son, const Punto& parent) const {
  std::vector<int> offsets(son.loci.size(), -1);
  for (std::size_t k = 0; k < son.loci.size(); ++k) {
    const Offspring::Locus& l = son.loci[k];
    if (!l.typed || !typedLocus(parent[k])) continue;
    const int step = loci[k].step;
    double best = -1;
    for (int a : {parent[k].first, parent[k].second}) {
      // The parent explains o1 and the population o2, then the other way round.
      const double p1 = emit(l.o1, l.p1, a, step) * l.q2;
      const double p2 = emit(l.o2, l.p2, a, step) * l.q1;
      if (p1 > best) {
        best = p1;
        offsets[k] = static_cast<int>(gap(l.o1, a));
      }
      if (p2 > best) {
        best = p2;
        offsets[k] = static_cast<int>(gap(l.o2, a));
      }
    }
  }
  return offsets;
}
