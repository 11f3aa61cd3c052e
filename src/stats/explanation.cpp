#include "stats/explanation.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "assign/cohort.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

}  // namespace

// Loci compared and per-locus allele distances of the likeliest way the named parents
// explain the offspring's typed alleles.
void describe(const ParentageModel& model, const IndexedGenotype* mother,
              const IndexedGenotype* father, const IndexedGenotype& son,
              const std::vector<std::size_t>& typedLoci, BestRow& a) {
  a.mismatches = 0;
  if (mother == nullptr && father == nullptr) {
    a.loci = static_cast<int>(typedLoci.size());
    return;
  }
  const std::size_t loci = model.lociCount();
  a.offsets.assign(loci, -1);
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
    bool viaNull = false;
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
              viaNull = false;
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
              viaNull = true;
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
      if (nullPath && 2 * z * model.population(k, o[0]) > best) {
        offset = 0;
        viaNull = true;
      }
    }
    a.offsets[k] = offset;
    *a.mismatches += offset > 0 || viaNull;
  }
}

void weigh(Explained& explained, std::optional<double> reach) {
  std::vector<Hypothesis>& h = explained.hypotheses;
  if (reach) {
    // Negligible single parents change no posterior, no marginal and, as the delta is capped
    // well inside NEGLIGIBLE_LOG, no delta; they go.
    double top = -INF;
    for (const Hypothesis& x : h) top = std::max(top, x.score);
    const auto negligible = [top](const Hypothesis& x) {
      const bool single = (x.mother == NOT_SAMPLED) != (x.father == NOT_SAMPLED);
      return single && x.score < top - NEGLIGIBLE_LOG;
    };
    h.erase(std::remove_if(h.begin(), h.end(), negligible), h.end());
  }
  std::vector<double> scores(h.size());
  std::size_t best = 0;
  for (std::size_t j = 0; j < h.size(); ++j) {
    scores[j] = h[j].score;
    if (h[j].score > h[best].score) best = j;
  }
  explained.posteriors = posteriorsOf(scores);
  explained.best = best;
  double second = -INF;
  explained.runnerUp.reset();
  for (std::size_t j = 0; j < h.size(); ++j) {
    if (j != best && h[j].score > second) {
      second = h[j].score;
      explained.runnerUp = j;
    }
  }
  explained.delta.reset();
  if (reach) {
    // Every rival left out lies at least the reach below, so that is what delta can say.
    explained.delta = second > -INF ? std::min(h[best].score - second, *reach) : *reach;
  } else if (second > -INF) {
    explained.delta = h[best].score - second;
  }
}

BestRow assignmentOf(const Explained& e, std::size_t named, std::size_t i, const Cohort& cohort,
                     const ParentageModel& model, const LocusTables& tables,
                     const IndexedGenotype& son, const std::vector<std::size_t>& typedLoci) {
  BestRow a;
  a.offspring = static_cast<int>(i) + 1;
  const Hypothesis& h = e.hypotheses[named];
  // A relative names no one: the row says "not sampled" on that side, with the posterior of
  // every explanation that says the same.
  const std::uint32_t mother = h.namedMother();
  const std::uint32_t father = h.namedFather();
  a.mother = mother == NOT_SAMPLED ? 0 : cohort.parents[mother].id;
  a.father = father == NOT_SAMPLED ? 0 : cohort.parents[father].id;
  for (std::size_t j = 0; j < e.hypotheses.size(); ++j) {
    const Hypothesis& x = e.hypotheses[j];
    if (x.namedMother() == mother && x.namedFather() == father) a.posterior += e.posteriors[j];
    if (mother != NOT_SAMPLED && x.namedMother() == mother) a.motherPosterior += e.posteriors[j];
    if (father != NOT_SAMPLED && x.namedFather() == father) a.fatherPosterior += e.posteriors[j];
  }
  const IndexedGenotype* m = mother == NOT_SAMPLED ? nullptr : &tables.genotype(mother);
  const IndexedGenotype* f = father == NOT_SAMPLED ? nullptr : &tables.genotype(father);
  a.lod = h.motherRelative || h.fatherRelative ? model.lod(son, m, f) : h.lod;
  // How far each named parent stands above its own unsampled relative, the other side as named.
  if (m != nullptr || f != nullptr) {
    const double lod = model.lod(son, m, f);
    if (m != nullptr) a.motherVsRelative = lod - model.lod(son, m, f, true, false);
    if (f != nullptr) a.fatherVsRelative = lod - model.lod(son, m, f, false, true);
  }
  a.delta = e.delta;
  // The runner-up is the likeliest explanation that says something else (a candidate's own
  // relative says "not sampled" on its side); another than the likeliest is named only under a
  // radius, and the likeliest is then its rival.
  std::optional<std::size_t> runnerUp;
  if (named != e.best) {
    a.outsideRadius = true;
    a.delta = h.score - e.hypotheses[e.best].score;
    runnerUp = e.best;
  } else {
    for (std::size_t j = 0; j < e.hypotheses.size(); ++j) {
      const Hypothesis& x = e.hypotheses[j];
      if (j == named || (x.namedMother() == mother && x.namedFather() == father)) continue;
      if (!runnerUp || x.score > e.hypotheses[*runnerUp].score) runnerUp = j;
    }
  }
  if (runnerUp) {
    const Hypothesis& r = e.hypotheses[*runnerUp];
    a.runnerUpMother = r.namedMother() == NOT_SAMPLED ? 0 : cohort.parents[r.mother].id;
    a.runnerUpFather = r.namedFather() == NOT_SAMPLED ? 0 : cohort.parents[r.father].id;
    a.runnerUpPosterior = e.posteriors[*runnerUp];
  }
  describe(model, m, f, son, typedLoci, a);
  return a;
}
