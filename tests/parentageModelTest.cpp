// The parentage model against values worked out by brute force over every true genotype, allele
// and pairing (independently of the model's factored sums).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "stats/parentageModel.h"

namespace {

// One locus, alleles 100, 102, 104 at 0.5, 0.3, 0.2 on a ladder of step 2, E 0.1 (large, so that
// errors weigh), s 0.9, r 0.5:
//   ladder from 100: 102 one step (weight 1), 104 two (0.5), so S = 2/3, 1/3
//   P(102 | 100) = 0.1 * (0.9 * 2/3 + 0.1 * 0.3 / 0.5) = 0.066
//   P(104 | 100) = 0.1 * (0.9 * 1/3 + 0.1 * 0.2 / 0.5) = 0.034
//   P(100 | 102) = 0.1 * (0.9 * 1/2 + 0.1 * 0.5 / 0.7) = 0.052142857...
LocusAlleles handLocus() {
  LocusAlleles locus;
  locus.alleles = {100, 102, 104};
  locus.frequency = {0.5, 0.3, 0.2};
  locus.unseen = 0.01;
  locus.step = 2;
  return locus;
}

ModelParameters handParameters() {
  ModelParameters parameters;
  parameters.error = 0.1;
  parameters.shiftShare = 0.9;
  parameters.shiftDecay = 0.5;
  parameters.unsampledMothers = 0.2;
  parameters.unsampledFathers = 0.3;
  return parameters;
}

ParentageModel handModel(std::size_t loci = 1) {
  return ParentageModel(std::vector<LocusAlleles>(loci, handLocus()), handParameters());
}

// Allele indices of one locus, or UNTYPED.
IndexedGenotype g(std::initializer_list<int> alleles) {
  IndexedGenotype out;
  for (const int a : alleles) {
    out.push_back(a == 0 ? UNTYPED : static_cast<std::int16_t>((a - 100) / 2));
  }
  return out;
}

TEST(ParentageModel, MisreadIsAProperDistributionWithTheHandValues) {
  const ParentageModel model = handModel();
  const double expected[3][3] = {{0.9, 0.05214285714285715, 0.03625},
                                 {0.066, 0.9, 0.06375},
                                 {0.034, 0.04785714285714286, 0.9}};
  for (int t = 0; t < 3; ++t) {
    double sum = 0;
    for (int o = 0; o < 3; ++o) {
      SCOPED_TRACE("o " + std::to_string(o) + " t " + std::to_string(t));
      EXPECT_NEAR(model.misread(0, o, t), expected[o][t], 1e-12);
      sum += model.misread(0, o, t);
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
  const double population[3] = {0.4728928571428571, 0.31575, 0.21135714285714288};
  for (int o = 0; o < 3; ++o) EXPECT_NEAR(model.population(0, o), population[o], 1e-12);
}

TEST(ParentageModel, LodsOfSampledAndUnsampledParentsMatchBruteForce) {
  const ParentageModel one = handModel();
  const ParentageModel two = handModel(2);
  struct Case {
    const char* label;
    const ParentageModel& model;
    IndexedGenotype offspring;
    IndexedGenotype mother;  // empty: not sampled
    IndexedGenotype father;
    double lod;
  };
  const Case cases[] = {
      {"trio, heterozygous offspring", one, g({100, 102}), g({100, 104}), g({102, 102}),
       0.26978578108045936},
      {"mother, father not sampled", one, g({100, 102}), g({100, 104}), {}, -0.38551990527308755},
      {"father, mother not sampled", one, g({100, 102}), {}, g({102, 102}), 0.32340423399904805},
      {"both not sampled", one, g({100, 102}), {}, {}, 0.0},
      {"mother misread: she shows neither allele", one, g({100, 100}), g({102, 104}), g({100, 100}),
       -0.7464019204414534},
      {"misread mother alone", one, g({100, 100}), g({102, 104}), {}, -1.34296594008043},
      {"homozygous offspring of homozygous mother", one, g({104, 104}), g({104, 104}),
       g({104, 102}), 1.9984221313615889},
      {"offspring locus missing, no father",
       two,
       g({102, 104, 0, 0}),
       g({104, 100, 100, 100}),
       {},
       0.13087128259895753},
      {"mother's locus missing counts her as the population there", two, g({102, 104, 100, 102}),
       g({104, 100, 0, 0}), g({102, 100, 102, 102}), 0.6542751965012553},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const IndexedGenotype* mother = c.mother.empty() ? nullptr : &c.mother;
    const IndexedGenotype* father = c.father.empty() ? nullptr : &c.father;
    EXPECT_NEAR(c.model.lod(c.offspring, mother, father), c.lod, 1e-9);
  }
}

TEST(ParentageModel, PosteriorsOverEveryExplanationMatchBruteForce) {
  // Mothers (100, 104) and (102, 104), father (102, 102), offspring (100, 102); u_m 0.2, u_f 0.3.
  const ParentageModel model = handModel();
  const IndexedGenotype son = g({100, 102});
  const std::vector<IndexedGenotype> mothers = {g({100, 104}), g({102, 104})};
  const IndexedGenotype father = g({102, 102});
  std::vector<double> scores;
  for (std::size_t m = 0; m <= mothers.size(); ++m) {
    for (const bool withFather : {true, false}) {
      const IndexedGenotype* mother = m < mothers.size() ? &mothers[m] : nullptr;
      scores.push_back(model.logPrior(mother != nullptr, withFather, 2, 1) +
                       model.lod(son, mother, withFather ? &father : nullptr));
    }
  }
  const std::vector<double> expected = {0.3851118993511694, 0.08570664778218746,
                                        0.156776519805938,  0.10623201435535463,
                                        0.2031623091599353, 0.06301060954541512};
  const std::vector<double> posteriors = posteriorsOf(scores);
  ASSERT_EQ(posteriors.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("hypothesis " + std::to_string(i));
    EXPECT_NEAR(posteriors[i], expected[i], 1e-9);
  }
}

TEST(ParentageModel, PosteriorsSurviveScoresFarBelowAnyDouble) {
  const std::vector<double> posteriors = posteriorsOf({-5000.0, -5000.0 - std::log(3.0)});
  EXPECT_NEAR(posteriors[0], 0.75, 1e-12);
  EXPECT_NEAR(posteriors[1], 0.25, 1e-12);
}

TEST(ParentageModel, ExpectedMisreadsMatchBruteForce) {
  const ParentageModel model = handModel();
  struct Case {
    const char* label;
    IndexedGenotype offspring, mother, father;
    double expected, alleles;
  };
  const Case cases[] = {
      {"trio with a misread", g({100, 100}), g({102, 104}), g({100, 100}), 1.2208559080738746, 6},
      {"mother alone", g({100, 102}), g({100, 104}), {}, 0.5929500689128467, 4},
      {"nobody sampled", g({100, 102}), {}, {}, 0.19330335255731448, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ParentageModel::Misreads m = model.misreads(0, c.offspring[0], c.offspring[1],
                                                      c.mother.empty() ? nullptr : c.mother.data(),
                                                      c.father.empty() ? nullptr : c.father.data());
    EXPECT_NEAR(m.expected, c.expected, 1e-9);
    EXPECT_EQ(m.alleles, c.alleles);
  }
}

// The hand locus with a null allele of frequency 0.15, counted from the generative model itself:
// every true genotype of each side (the null as allele -1), its typing, its transmission, and
// the offspring's typing, without the model's factored terms.
struct NullBruteForce {
  const ParentageModel& model;
  double v;

  std::vector<double> truth() const {
    std::vector<double> q = {v};  // q[0]: the null, q[t + 1]: allele t
    for (const double p : model.locus(0).frequency) q.push_back((1 - v) * p);
    return q;
  }
  // P(read o | true t), a null read as nothing.
  double read(int o, int t) const { return t < 0 ? 0.0 : model.misread(0, o, t); }
  // Chances of the true ordered genotypes (t1, t2) of a parent typed (g1, g2), given its
  // typing; the population's for a side without a typed parent.
  std::vector<std::pair<std::pair<int, int>, double>> sides(const IndexedGenotype& typed) const {
    const std::vector<double> q = truth();
    std::vector<std::pair<std::pair<int, int>, double>> out;
    for (int t1 = -1; t1 < 3; ++t1) {
      for (int t2 = -1; t2 < 3; ++t2) {
        double w = q[static_cast<std::size_t>(t1 + 1)] * q[static_cast<std::size_t>(t2 + 1)];
        if (!typed.empty()) {
          const int g1 = typed[0];
          const int g2 = typed[1];
          if (t1 >= 0 && t2 >= 0) {
            w *= read(g1, t1) * read(g2, t2);
          } else if (t1 >= 0 || t2 >= 0) {
            w *= g1 == g2 ? read(g1, std::max(t1, t2)) : 0.0;
          } else {
            w = 0;
          }
        }
        if (w > 0) out.push_back({{t1, t2}, w});
      }
    }
    // Given the typing: the parent's own genotype is not what is explained.
    double total = 0;
    for (const auto& entry : out) total += entry.second;
    for (auto& entry : out) entry.second /= total;
    return out;
  }
  // P(offspring typed (o1, o2) | transmitted x, y), and the expected misreads with it.
  std::pair<double, double> child(int o1, int o2, int x, int y) const {
    if (x < 0 && y < 0) return {0, 0};
    if (x < 0 || y < 0) {
      const int t = std::max(x, y);
      const double p = o1 == o2 ? read(o1, t) : 0.0;
      return {p, p * (t != o1 ? 1 : 0)};
    }
    double p = read(o1, x) * read(o2, y);
    double errors = p * ((x != o1) + (y != o2));
    if (o1 != o2) {
      const double q = read(o2, x) * read(o1, y);
      p += q;
      errors += q * ((x != o2) + (y != o1));
    }
    return {p, errors};
  }
  // The likelihood, and the expected misreads among the typed reads given it.
  std::pair<double, double> of(const IndexedGenotype& son, const IndexedGenotype& mother,
                               const IndexedGenotype& father) const {
    double likelihood = 0;
    double errors = 0;
    const auto parentErrors = [this](const IndexedGenotype& g, int t1, int t2) {
      if (g.empty()) return 0;
      if (t1 >= 0 && t2 >= 0) return (t1 != g[0]) + (t2 != g[1]);
      return std::max(t1, t2) != g[0] ? 1 : 0;
    };
    for (const auto& [m, wm] : sides(mother)) {
      for (const auto& [f, wf] : sides(father)) {
        const int misread =
            parentErrors(mother, m.first, m.second) + parentErrors(father, f.first, f.second);
        for (const int x : {m.first, m.second}) {
          for (const int y : {f.first, f.second}) {
            const auto [p, e] = child(son[0], son[1], x, y);
            const double w = wm * wf * 0.25;
            likelihood += w * p;
            errors += w * (e + p * misread);
          }
        }
      }
    }
    return {likelihood, errors / likelihood};
  }
};

TEST(ParentageModel, NullAllelesMatchBruteForce) {
  ModelParameters parameters = handParameters();
  parameters.nulls = {0.15};
  const ParentageModel model({handLocus()}, parameters);
  const NullBruteForce brute{model, 0.15};
  struct Case {
    const char* label;
    IndexedGenotype offspring, mother, father;  // empty: not sampled
  };
  const Case cases[] = {
      {"opposite homozygotes: the mother's null", g({100, 100}), g({102, 102}), g({100, 104})},
      {"both homozygous for the offspring's allele", g({104, 104}), g({104, 104}), g({104, 104})},
      {"heterozygous offspring of a homozygous mother", g({100, 102}), g({100, 100}),
       g({102, 104})},
      {"homozygous offspring, father not sampled", g({102, 102}), g({100, 100}), {}},
      {"homozygous offspring, mother not sampled", g({102, 102}), {}, g({102, 100})},
      {"heterozygous parents of a homozygote", g({100, 100}), g({100, 102}), g({104, 100})},
      {"nobody sampled", g({104, 104}), {}, {}},
  };
  const double unrelated = brute.of(g({100, 100}), {}, {}).first;
  EXPECT_GT(unrelated, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto [likelihood, errors] = brute.of(c.offspring, c.mother, c.father);
    const auto [none, unused] = brute.of(c.offspring, {}, {});
    const IndexedGenotype* mother = c.mother.empty() ? nullptr : &c.mother;
    const IndexedGenotype* father = c.father.empty() ? nullptr : &c.father;
    EXPECT_NEAR(model.lod(c.offspring, mother, father), std::log(likelihood / none), 1e-9);
    const ParentageModel::Misreads m =
        model.misreads(0, c.offspring[0], c.offspring[1], mother ? mother->data() : nullptr,
                       father ? father->data() : nullptr);
    EXPECT_NEAR(m.expected, errors, 1e-9);
  }
  // At a low error rate the opposite homozygote is all but excluded without the null, and
  // nearly as likely as an unrelated pair with it.
  parameters.error = 0.01;
  const ParentageModel rare({handLocus()}, parameters);
  parameters.nulls.clear();
  const ParentageModel without({handLocus()}, parameters);
  const IndexedGenotype son = g({100, 100});
  const IndexedGenotype mother = g({102, 102});
  const IndexedGenotype father = g({100, 104});
  EXPECT_LT(without.lod(son, &mother, &father), -2);
  EXPECT_GT(rare.lod(son, &mother, &father), -1);
}

// R(g, o), which the model sums by parts along each ladder, against the plain sum over the true
// allele t of p(t) P(g | t) P(o | t) / m(g): on loci with two ladders, gaps, an allele off every
// ladder, a dominant allele and one the population does not carry, and at the decay's edges.
TEST(ParentageModel, TransmissionFromATypedAlleleMatchesTheSumOverTrueAlleles) {
  LocusAlleles mixed;
  mixed.alleles = {100, 101, 102, 104, 107, 110, 111, 125};
  mixed.frequency = {0.3, 0.05, 0.2, 0.1, 0.15, 0.1, 0.05, 0.05};
  mixed.step = 2;
  LocusAlleles dominant;
  dominant.alleles = {200, 203, 206, 209, 230};
  dominant.frequency = {0.96, 0.01, 0.0, 0.02, 0.01};
  dominant.step = 3;
  LocusAlleles offLadder;
  offLadder.alleles = {10, 13, 17};
  offLadder.frequency = {0.5, 0.25, 0.25};
  offLadder.step = 5;
  const struct {
    const char* label;
    LocusAlleles locus;
    double decay;
  } cases[] = {
      {"the hand locus", handLocus(), 0.5},
      {"two ladders with gaps", mixed, 0.5},
      {"two ladders, a steep decay", mixed, 0.01},
      {"two ladders, no decay at all", mixed, 1.0},
      {"a dominant allele and one not carried", dominant, 0.1},
      {"no allele on another's ladder", offLadder, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ModelParameters parameters = handParameters();
    parameters.shiftDecay = c.decay;
    const ParentageModel model({c.locus}, parameters);
    const int n = static_cast<int>(c.locus.alleles.size());
    for (int g = 0; g < n; ++g) {
      for (int o = 0; o < n; ++o) {
        double sum = 0;
        for (int t = 0; t < n; ++t) {
          sum += c.locus.frequency[t] * model.misread(0, g, t) * model.misread(0, o, t);
        }
        const double expected = sum / model.population(0, g);
        SCOPED_TRACE("g " + std::to_string(g) + " o " + std::to_string(o));
        EXPECT_NEAR(model.fromTyped(0, g, o), expected, 1e-12 * std::max(1.0, expected));
      }
    }
  }
}

// The relative's transmission against the pedigree itself: founders drawn from the population,
// P and its relative made from them allele by allele, P typed through the misreads (a null
// allele unseen), and the allele the relative passes on read in the offspring.
TEST(ParentageModel, RelativesTransmitAsThePedigreeEnumerated) {
  enum class Kin { sib, parent, offspring };
  const struct {
    const char* label;
    Kin kin;
    double null;
  } cases[] = {
      {"a full sib", Kin::sib, 0},
      {"a parent", Kin::parent, 0},
      {"an offspring", Kin::offspring, 0},
      {"a full sib, with a null", Kin::sib, 0.15},
      {"a parent, with a null", Kin::parent, 0.15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ModelParameters parameters = handParameters();
    parameters.nulls = {c.null};
    const ParentageModel model({handLocus()}, parameters);
    const LocusAlleles locus = handLocus();
    const int n = static_cast<int>(locus.alleles.size());
    const int none = n;  // the null allele's index in the enumeration
    const int all = c.null > 0 ? n + 1 : n;
    const auto frequency = [&](int t) {
      return t == none ? c.null : (1 - c.null) * locus.frequency[t];
    };
    // P(P typed (g1, g2) | true t1, t2), g1 <= g2: a null is unseen, two make the locus untyped.
    const auto typedAs = [&](int g1, int g2, int t1, int t2) {
      double sum = 0;
      for (int r1 = 0; r1 < all; ++r1) {
        for (int r2 = 0; r2 < all; ++r2) {
          const double p1 = t1 == none ? (r1 == none) : (r1 == none ? 0 : model.misread(0, r1, t1));
          const double p2 = t2 == none ? (r2 == none) : (r2 == none ? 0 : model.misread(0, r2, t2));
          if (p1 * p2 == 0 || (r1 == none && r2 == none)) continue;
          int a = r1 == none ? r2 : r1;
          int b = r2 == none ? r1 : r2;
          if (a > b) std::swap(a, b);
          if (a == g1 && b == g2) sum += p1 * p2;
        }
      }
      return sum;
    };
    for (int g1 = 0; g1 < n; ++g1) {
      for (int g2 = g1; g2 < n; ++g2) {
        // Weights of (P's true alleles, the relative's passed-on allele), then typed as (g1, g2).
        std::vector<double> seen(static_cast<std::size_t>(all), 0.0);
        double total = 0;
        const auto add = [&](int t1, int t2, int passed, double weight) {
          const double w = weight * typedAs(g1, g2, t1, t2);
          seen[static_cast<std::size_t>(passed)] += w;
          total += w;
        };
        for (int a = 0; a < all; ++a) {
          for (int b = 0; b < all; ++b) {
            for (int x = 0; x < all; ++x) {
              for (int y = 0; y < all; ++y) {
                const double w = frequency(a) * frequency(b) * frequency(x) * frequency(y);
                const int first[2] = {a, b};  // the mother of P (and of a sib)
                const int second[2] = {x, y};
                for (int i = 0; i < 2; ++i) {
                  for (int j = 0; j < 2; ++j) {
                    if (c.kin == Kin::sib) {
                      // P = (first[i], second[j]); the sib (first[i'], second[j']) passes on one.
                      for (int i2 = 0; i2 < 2; ++i2) {
                        for (int j2 = 0; j2 < 2; ++j2) {
                          add(first[i], second[j], first[i2], w / 32);
                          add(first[i], second[j], second[j2], w / 32);
                        }
                      }
                    } else if (c.kin == Kin::parent) {
                      // P = (first[i], x); its mother `first` passes on first[j].
                      add(first[i], x, first[j], w / 4);
                    } else {
                      // P = (a, b); its child (P's i-th, x) passes on either.
                      add(a, b, j == 0 ? first[i] : x, w / 4);
                    }
                  }
                }
              }
            }
          }
        }
        for (int o = 0; o < n; ++o) {
          double read = 0;
          for (int t = 0; t < n; ++t) read += seen[t] * model.misread(0, o, t);
          SCOPED_TRACE("P typed " + std::to_string(g1) + "/" + std::to_string(g2) + ", o " +
                       std::to_string(o));
          EXPECT_NEAR(model.relativeTransmitted(0, g1, g2, o), read / total, 1e-9);
        }
        if (c.null > 0) {
          EXPECT_NEAR(model.relativeTransmittedNull(0, g1, g2),
                      seen[static_cast<std::size_t>(none)] / total, 1e-9);
        }
      }
    }
  }
}

// However well P fits, its relative is at most ln 2 per locus behind, and the pair's ratio is the
// mix of P's and the population's.
TEST(ParentageModel, ARelativeTrailsItsCandidateByAtMostLnTwoPerLocus) {
  const ParentageModel model = handModel(3);
  const IndexedGenotype son = g({100, 102, 104, 104, 100, 104});
  const IndexedGenotype mother = g({100, 100, 104, 102, 100, 100});
  const IndexedGenotype father = g({102, 104, 104, 104, 104, 102});
  const double self = model.lod(son, &mother, &father);
  const double relative = model.lod(son, &mother, &father, true, false);
  const double alone = model.lod(son, nullptr, &father);
  EXPECT_GT(self, relative);
  EXPECT_LT(self - relative, 3 * std::log(2.0));
  double mixed = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::int16_t* m = mother.data() + 2 * k;
    const std::int16_t* f = father.data() + 2 * k;
    mixed += std::log(0.5 * (model.locusRatio(k, son[2 * k], son[2 * k + 1], m, f) +
                             model.locusRatio(k, son[2 * k], son[2 * k + 1], nullptr, f)));
  }
  EXPECT_NEAR(relative, mixed, 1e-12);
  EXPECT_GT(alone, -HUGE_VAL);
}

TEST(ParentageModel, IndexesTypedAllelesAndLeavesHalfLociUntyped) {
  const ParentageModel model = handModel(3);
  Punto genotype(3);
  genotype[0] = {104, 100};
  genotype[1] = {102, -99};
  genotype[2] = {103, 102};  // 103 is not an allele of the locus
  EXPECT_EQ(model.indexed(genotype), g({104, 100, 0, 0, 0, 0}));
}

}  // namespace
