#include "simulate/simulation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "input/data.h"
#include "model/alleles.h"
#include "model/genotype.h"
#include "simulate/allelePool.h"
#include "simulate/rng.h"
#include "simulate/sampling.h"
#include "simulate/simulationCheck.h"

namespace {

// A true allele that no table can hold (the reader refuses 0): the null allele of a locus.
constexpr int NULL_ALLELE = 0;

using Genotype = std::vector<int>;

int lociOf(const SimulationOptions& o) {
  return o.source == ParentSource::synthetic ? o.loci : o.table->loci;
}

struct Population {
  std::vector<Genotype> sampled;  // true genotypes of the written parents
  std::vector<int> ids;
  std::vector<std::size_t> rows;                        // Reuse: their rows in the table
  std::vector<Genotype> unsampled;                      // true parents that are not written
  std::vector<std::pair<Genotype, Genotype>> founders;  // per family, with unsampled sibs
};

class Simulator {
 public:
  explicit Simulator(const SimulationOptions& o)
      : options(o),
        rng(o.seed),
        loci(static_cast<std::size_t>(lociOf(o))),
        errorChance(o.error),
        grossChance(o.gross),
        missingChance(o.missing),
        nullChances(o.nulls.begin(), o.nulls.end()),
        written(2 * loci),
        child(2 * loci) {
    assert(!simulationProblem(o));
  }

  // The pools are the run's first draws, so a fresh simulator makes the run's own.
  std::vector<AllelePool> truePools() {
    makePools();
    return pools;
  }

  void run(const CohortSink& sink) {
    makePools();
    if (options.generations > 1) {
      generations(sink);
      return;
    }
    const Population mothers = population(true);
    const Population fathers = population(false);
    emitParents(mothers, sink);
    emitParents(fathers, sink);
    if (options.pairs > 0) {
      pairedOffspring(mothers, fathers, sink);
    } else {
      randomOffspring(mothers, fathers, sink);
    }
  }

 private:
  // One parent of an offspring: an index into `sampled`, or into `unsampled` when hidden.
  struct Pick {
    bool hidden = false;
    std::size_t index = 0;
  };

  void makePools() {
    for (std::size_t k = 0; k < loci; ++k) {
      pools.push_back(options.source == ParentSource::synthetic ? syntheticPool(rng, options)
                                                                : observedPool(*options.table, k));
    }
  }

  // Draws nothing for the null where the locus has none, so that cohorts without nulls keep
  // their bytes.
  int allele(std::size_t k) {
    if (k < nullChances.size() && nullChances[k].happens(rng)) return NULL_ALLELE;
    return pools[k].draw(rng);
  }

  // A child of two founders: one allele of each at every locus.
  Genotype sibling(const Genotype& a, const Genotype& b) {
    Genotype g(2 * loci);
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < loci; ++k) {
      if (k % 32 == 0) bits = rng.next();
      g[2 * k] = a[2 * k + (bits & 1)];
      g[2 * k + 1] = b[2 * k + ((bits >> 1) & 1)];
      bits >>= 2;
    }
    return g;
  }

  Genotype individual() {
    Genotype g(2 * loci);
    for (std::size_t k = 0; k < loci; ++k) {
      g[2 * k] = allele(k);
      g[2 * k + 1] = allele(k);
    }
    return g;
  }

  int tableCount(bool mothers) const {
    if (options.table == nullptr) return 0;
    return mothers ? options.table->mothers
                   : static_cast<int>(options.table->rows.size()) - options.table->mothers;
  }

  Population population(bool mothers) {
    Population p;
    if (options.source == ParentSource::reuse) {
      const std::size_t from = mothers ? 0 : static_cast<std::size_t>(options.table->mothers);
      const std::size_t to = from + static_cast<std::size_t>(tableCount(mothers));
      for (std::size_t r = from; r < to; ++r) {
        const std::vector<int>& row = options.table->rows[r];
        // An allele the table does not show is drawn, so that offspring inherit a real one.
        Genotype g(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(2 * loci));
        for (std::size_t c = 0; c < g.size(); ++c) {
          if (!isTyped(g[c])) g[c] = pools[c / 2].draw(rng);
        }
        p.sampled.push_back(std::move(g));
        p.ids.push_back(row.back());
        p.rows.push_back(r);
      }
    } else {
      const int given = mothers ? options.mothers : options.fathers;
      const int count = given > 0 ? given : tableCount(mothers);
      Genotype founders[2];
      for (int i = 0; i < count; ++i) {
        if (options.sibs <= 1) {
          p.sampled.push_back(individual());
        } else {
          if (i % options.sibs == 0) {
            for (Genotype& founder : founders) founder = individual();
            if (options.unsampledSibs > 0) p.founders.emplace_back(founders[0], founders[1]);
          }
          p.sampled.push_back(sibling(founders[0], founders[1]));
        }
        p.ids.push_back(mothers ? i + 1 : FIRST_FATHER + i);
      }
    }
    // simulationProblem has bounded the count.
    const std::int64_t hidden =
        unsampledCount(static_cast<std::int64_t>(p.sampled.size()),
                       mothers ? options.unsampledMothers : options.unsampledFathers);
    // Draws nothing more where no unsampled parent is a sib, so that such cohorts keep their bytes.
    ExactShare sib(hidden, options.unsampledSibs);
    for (std::int64_t i = 0; i < hidden; ++i) {
      const bool isSib = options.unsampledSibs > 0 && !p.sampled.empty() && sib.next(rng);
      p.unsampled.push_back(isSib ? sibOf(p, rng.below(p.sampled.size())) : individual());
    }
    return p;
  }

  // A full sib of sampled parent s: a child of its family's founders, or of two founders that
  // each carry one of its alleles and one from the population.
  Genotype sibOf(const Population& p, std::size_t s) {
    if (options.sibs > 1) {
      const auto& [a, b] = p.founders[s / static_cast<std::size_t>(options.sibs)];
      return sibling(a, b);
    }
    Genotype a(2 * loci);
    Genotype b(2 * loci);
    for (std::size_t k = 0; k < loci; ++k) {
      a[2 * k] = p.sampled[s][2 * k];
      a[2 * k + 1] = allele(k);
      b[2 * k] = p.sampled[s][2 * k + 1];
      b[2 * k + 1] = allele(k);
    }
    return sibling(a, b);
  }

  void emitParents(const Population& p, const CohortSink& sink) {
    for (std::size_t i = 0; i < p.sampled.size(); ++i) {
      if (options.source == ParentSource::reuse) {
        const std::vector<int>& row = options.table->rows[p.rows[i]];
        const Genotype asRead(row.begin(), row.end() - 1);
        sink.parent(asRead, p.ids[i]);
      } else {
        sink.parent(withErrors(p.sampled[i]), p.ids[i]);
      }
    }
  }

  Pick pick(const Population& p, bool hidden) {
    const std::size_t n = hidden ? p.unsampled.size() : p.sampled.size();
    return {hidden, rng.below(n)};
  }

  // A sampled parent of `site`: rows site, site + K, ... of the population.
  Pick pickAt(const Population& p, bool hidden, std::size_t site) {
    const auto k = static_cast<std::size_t>(options.sites);
    if (hidden || k == 1) return pick(p, hidden);
    const std::size_t n = (p.sampled.size() - site + k - 1) / k;
    return {false, site + k * rng.below(n)};
  }

  void randomOffspring(const Population& mothers, const Population& fathers,
                       const CohortSink& sink) {
    ExactShare hideMother(options.offspring, options.unsampledMothers);
    ExactShare hideFather(options.offspring, options.unsampledFathers);
    for (int i = 0; i < options.offspring; ++i) {
      const auto site = static_cast<std::size_t>(offspringSite(i + 1, options.sites));
      const Pick m = pickAt(mothers, hideMother.next(rng), site);
      const Pick f = pickAt(fathers, hideFather.next(rng), site);
      offspring(mothers, m, fathers, f, sink);
    }
  }

  void pairedOffspring(const Population& mothers, const Population& fathers,
                       const CohortSink& sink) {
    ExactShare hideMother(options.pairs, options.unsampledMothers);
    ExactShare hideFather(options.pairs, options.unsampledFathers);
    Breeders sampledMothers(mothers.sampled.size());
    Breeders hiddenMothers(mothers.unsampled.size());
    Breeders sampledFathers(fathers.sampled.size());
    Breeders hiddenFathers(fathers.unsampled.size());
    std::vector<std::pair<Pick, Pick>> pairs;
    for (int i = 0; i < options.pairs; ++i) {
      const bool mHidden = hideMother.next(rng);
      const bool fHidden = hideFather.next(rng);
      const Pick m{mHidden, (mHidden ? hiddenMothers : sampledMothers).next(rng)};
      const Pick f{fHidden, (fHidden ? hiddenFathers : sampledFathers).next(rng)};
      pairs.emplace_back(m, f);
    }
    for (int i = 0; i < options.offspring; ++i) {
      const auto& [m, f] = pairs[rng.below(pairs.size())];
      offspring(mothers, m, fathers, f, sink);
    }
  }

  void offspring(const Population& mothers, Pick m, const Population& fathers, Pick f,
                 const CohortSink& sink) {
    const TruthRow truth = inherit(mothers, m, fathers, f);
    sink.son(withErrors(child), truth);
  }

  // `child` made of the two picks, and its truth.
  TruthRow inherit(const Population& mothers, Pick m, const Population& fathers, Pick f) {
    const Genotype& mother = m.hidden ? mothers.unsampled[m.index] : mothers.sampled[m.index];
    const Genotype& father = f.hidden ? fathers.unsampled[f.index] : fathers.sampled[f.index];
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < loci; ++k) {
      // Three coin flips per locus: which allele of each parent, and the column order.
      if (k % 21 == 0) bits = rng.next();
      const int fromMother = mother[2 * k + (bits & 1)];
      const int fromFather = father[2 * k + ((bits >> 1) & 1)];
      const bool swap = ((bits >> 2) & 1) != 0;
      bits >>= 3;
      child[2 * k] = swap ? fromFather : fromMother;
      child[2 * k + 1] = swap ? fromMother : fromFather;
    }
    TruthRow truth;
    truth.offspring = ++sons;
    truth.mother = m.hidden ? 0 : mothers.ids[m.index];
    truth.father = f.hidden ? 0 : fathers.ids[f.index];
    truth.unsampledMother = m.hidden ? static_cast<int>(m.index) + 1 : 0;
    truth.unsampledFather = f.hidden ? static_cast<int>(f.index) + 1 : 0;
    return truth;
  }

  // Every generation made before any row is written, as the parents' table holds the mothers of
  // every generation before its fathers.
  void generations(const CohortSink& sink) {
    const Population founders[2] = {population(true), population(false)};
    const int perGeneration = options.offspring;
    std::vector<Genotype> typed;  // every offspring as written
    std::vector<TruthRow> truths;
    std::vector<int> asParent;  // by offspring: its identifier among the candidates
    Population parents[2] = {founders[0], founders[1]};
    Population next[2];
    int ids[2] = {options.mothers + 1, FIRST_FATHER + options.fathers};
    for (int g = 1; g <= options.generations; ++g) {
      ExactShare hideMother(perGeneration, options.unsampledMothers);
      ExactShare hideFather(perGeneration, options.unsampledFathers);
      next[0] = {};
      next[1] = {};
      for (int i = 0; i < perGeneration; ++i) {
        const Pick m = pick(parents[0], hideMother.next(rng));
        const Pick f = pick(parents[1], hideFather.next(rng));
        truths.push_back(inherit(parents[0], m, parents[1], f));
        typed.push_back(withErrors(child));
        const std::size_t side = truths.back().offspring % 2 == 1 ? 0 : 1;
        next[side].sampled.push_back(child);
        next[side].ids.push_back(ids[side]);
        asParent.push_back(ids[side]++);
      }
      for (std::size_t side = 0; side < 2; ++side) {
        const std::int64_t hidden =
            unsampledCount(static_cast<std::int64_t>(next[side].sampled.size()),
                           side == 0 ? options.unsampledMothers : options.unsampledFathers);
        for (std::int64_t i = 0; i < hidden; ++i) next[side].unsampled.push_back(individual());
        parents[side] = std::move(next[side]);
      }
    }
    // Every generation but the last is among the candidates, each offspring under its number.
    const auto lastParent =
        static_cast<std::size_t>(perGeneration) * static_cast<std::size_t>(options.generations - 1);
    for (std::size_t side = 0; side < 2; ++side) {
      emitParents(founders[side], sink);
      for (std::size_t n = side; n < lastParent; n += 2) sink.parent(typed[n], asParent[n]);
    }
    for (std::size_t n = 0; n < typed.size(); ++n) sink.son(typed[n], truths[n]);
  }

  // Typing errors on the way to the file: a locus goes missing, or an allele moves a few rungs.
  const Genotype& withErrors(const Genotype& g) {
    for (std::size_t k = 0; k < loci; ++k) {
      if (missingChance.happens(rng)) {
        written[2 * k] = MISSING_VALUE;
        written[2 * k + 1] = MISSING_VALUE;
        continue;
      }
      for (std::size_t c = 2 * k; c < 2 * k + 2; ++c) {
        int allele = g[c];
        // The typing sees nothing of a null allele, so it cannot misread it either.
        if (allele != NULL_ALLELE) {
          ++typing.reads;
          if (errorChance.happens(rng)) {
            ++typing.misreads;
            allele = misread(allele, pools[k]);
          }
        }
        written[c] = allele;
      }
      int& first = written[2 * k];
      int& second = written[2 * k + 1];
      if (first == NULL_ALLELE && second == NULL_ALLELE) {
        first = second = MISSING_VALUE;
      } else if (first == NULL_ALLELE) {
        first = second;
      } else if (second == NULL_ALLELE) {
        second = first;
      }
    }
    return written;
  }

  // A typing error: a gross one to another allele of the pool (where it has another), or a shift.
  int misread(int allele, const AllelePool& pool) {
    const bool another = pool.values.size() > 1;
    if (another && grossChance.happens(rng)) {
      int to = allele;
      while (to == allele) to = pool.draw(rng);
      return to;
    }
    const int by = options.shift * pool.step;
    // Down only while the allele stays a positive number the reader takes as it is.
    const bool up = (rng.next() & 1) != 0 || allele - by < 1;
    return allele + (up ? by : -by);
  }

 public:
  TypingCounts typing;

 private:
  const SimulationOptions& options;
  Rng rng;
  std::size_t loci;
  Chance errorChance;
  Chance grossChance;
  Chance missingChance;
  std::vector<Chance> nullChances;  // per locus with a null entry
  std::vector<AllelePool> pools;
  Genotype written;
  Genotype child;
  int sons = 0;  // offspring made so far, numbered from 1 as in sons.PRO
};

}  // namespace

bool unsexedAt(std::size_t position, double share) {
  const auto k = static_cast<double>(position);
  return std::floor((k + 1) * share) > std::floor(k * share);
}

int parentSite(int id, int sites) {
  return (id < FIRST_FATHER ? id - 1 : id - FIRST_FATHER) % sites;
}

int offspringSite(int number, int sites) { return (number - 1) % sites; }

int generationOf(int number, int perGeneration) { return (number - 1) / perGeneration + 1; }

int offspringAsParent(int id, const SimulationOptions& options) {
  if (options.generations <= 1) return 0;
  if (id < FIRST_FATHER) return id > options.mothers ? 2 * (id - options.mothers) - 1 : 0;
  const int k = id - FIRST_FATHER - options.fathers;
  return k >= 0 ? 2 * k + 2 : 0;
}

TypingCounts simulate(const SimulationOptions& options, const CohortSink& sink) {
  Simulator simulator(options);
  simulator.run(sink);
  return simulator.typing;
}

std::vector<AllelePool> simulationPools(const SimulationOptions& options) {
  return Simulator(options).truePools();
}
