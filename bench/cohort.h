#pragma once

// A simulated cohort of candidate parents and offspring with known true parents, for benchmarks
// and manual runs. Header-only and free of the library, so that gencohort builds on its own.
//
// Every draw comes from the generator below, never from <random>'s distributions, whose output
// differs between standard libraries: one seed gives the same tables everywhere.

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cohort {

inline constexpr int MISSING = -99;
inline constexpr int FIRST_FATHER_ID = 2000;
inline constexpr int MIN_ALLELE = 100;
inline constexpr int MAX_ALLELE = 300;
inline constexpr int LADDER_STEP = 2;
inline constexpr int MIN_POOL = 8;
inline constexpr int MAX_POOL = 20;
// Per 100 offspring, how many have a true parent outside the parents table.
inline constexpr int UNLISTED_PERCENT = 10;
// Per 100 written alleles, how many are shifted one ladder step, and how many written missing.
inline constexpr int SHIFT_PERCENT = 1;
inline constexpr int MISSING_PERCENT = 1;

// xoshiro256** seeded through splitmix64.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    for (std::uint64_t& word : s_) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // Uniform in [0, n), n > 0; rejection keeps it unbiased.
  std::uint64_t below(std::uint64_t n) {
    const std::uint64_t threshold = (0 - n) % n;
    for (;;) {
      const std::uint64_t r = next();
      if (r >= threshold) return r % n;
    }
  }

  int belowInt(int n) { return static_cast<int>(below(static_cast<std::uint64_t>(n))); }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> s_{};
};

struct Options {
  std::uint64_t seed = 1;
  int offspring = 0;
  int mothers = 0;
  int fathers = 0;
  int loci = 0;
};

// Throws std::invalid_argument naming the first option out of range.
inline void validate(const Options& o) {
  if (o.offspring < 1) throw std::invalid_argument("--offspring must be at least 1");
  if (o.mothers < 1 || o.mothers >= FIRST_FATHER_ID) {
    throw std::invalid_argument("--mothers must be between 1 and 1999");
  }
  if (o.fathers < 1) throw std::invalid_argument("--fathers must be at least 1");
  if (o.loci < 1) throw std::invalid_argument("--loci must be at least 1");
}

// The alleles of one locus with uneven frequencies: integer weights, so that drawing needs no
// floating point and gives the same alleles on every platform.
struct AllelePool {
  std::vector<int> sizes;
  std::vector<std::uint64_t> cumulative;  // running sum of the weights

  static AllelePool make(Rng& rng) {
    AllelePool pool;
    const int ladder = (MAX_ALLELE - MIN_ALLELE) / LADDER_STEP + 1;
    const int count = MIN_POOL + rng.belowInt(MAX_POOL - MIN_POOL + 1);
    // A microsatellite's alleles sit on nearby rungs of the ladder: `count` repeat lengths one or
    // two rungs apart from a random start, shuffled so that the common ones fall anywhere.
    std::vector<int> rungs(static_cast<std::size_t>(count));
    int rung = rng.belowInt(ladder - 2 * count + 2);
    for (int i = 0; i < count; ++i) {
      rungs[static_cast<std::size_t>(i)] = MIN_ALLELE + rung * LADDER_STEP;
      rung += 1 + rng.belowInt(2);
    }
    for (int i = 0; i + 1 < count; ++i) {
      const int j = i + rng.belowInt(count - i);
      std::swap(rungs[static_cast<std::size_t>(i)], rungs[static_cast<std::size_t>(j)]);
    }
    // The order of the picks is random, so Zipf-like weights by pick order give each size a
    // random frequency: a few common alleles and a tail of rare ones.
    std::uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
      pool.sizes.push_back(rungs[static_cast<std::size_t>(i)]);
      total += 1000000 / static_cast<std::uint64_t>(i + 1);
      pool.cumulative.push_back(total);
    }
    return pool;
  }

  int draw(Rng& rng) const {
    const std::uint64_t r = rng.below(cumulative.back());
    const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin();
    return sizes[static_cast<std::size_t>(at)];
  }
};

// Two alleles per locus, in column order.
using Genotype = std::vector<int>;

// The truth about one offspring: listed parents by identifier, 0 for one not in the table.
struct Parentage {
  int mother = 0;
  int father = 0;
};

// Generates the cohort and hands it row by row to `sink`, which needs
//   void parent(const Genotype& alleles, int id);  // mothers first, then fathers
//   void son(const Genotype& alleles, Parentage truth);
// The alleles passed on carry the typing errors; inheritance uses the true genotypes.
template <class Sink>
void generate(const Options& o, Sink& sink) {
  validate(o);
  Rng rng(o.seed);
  const std::size_t width = 2 * static_cast<std::size_t>(o.loci);

  std::vector<AllelePool> pools;
  for (int k = 0; k < o.loci; ++k) pools.push_back(AllelePool::make(rng));
  auto individual = [&] {
    Genotype g(width);
    for (std::size_t k = 0; k < pools.size(); ++k) {
      g[2 * k] = pools[k].draw(rng);
      g[2 * k + 1] = pools[k].draw(rng);
    }
    return g;
  };
  // Unlisted parents: a tenth of each sex, at least one, so that their offspring spread over many.
  const int unlistedMothers = std::max(1, o.mothers / 10);
  const int unlistedFathers = std::max(1, o.fathers / 10);
  std::vector<Genotype> mothers;
  std::vector<Genotype> fathers;
  for (int i = 0; i < o.mothers + unlistedMothers; ++i) mothers.push_back(individual());
  for (int i = 0; i < o.fathers + unlistedFathers; ++i) fathers.push_back(individual());

  Genotype written(width);
  auto withErrors = [&](const Genotype& g) -> const Genotype& {
    for (std::size_t c = 0; c < width; ++c) {
      const int roll = rng.belowInt(100);
      int allele = g[c];
      if (roll < SHIFT_PERCENT) {
        allele += (rng.next() & 1) != 0 ? LADDER_STEP : -LADDER_STEP;
      } else if (roll < SHIFT_PERCENT + MISSING_PERCENT) {
        allele = MISSING;
      }
      written[c] = allele;
    }
    return written;
  };

  for (int i = 0; i < o.mothers; ++i)
    sink.parent(withErrors(mothers[static_cast<std::size_t>(i)]), i + 1);
  for (int i = 0; i < o.fathers; ++i) {
    sink.parent(withErrors(fathers[static_cast<std::size_t>(i)]), FIRST_FATHER_ID + i);
  }

  // Selection sampling gives exactly the share of offspring with an unlisted parent.
  std::int64_t unlistedLeft = static_cast<std::int64_t>(o.offspring) * UNLISTED_PERCENT / 100;
  Genotype child(width);
  for (int i = 0; i < o.offspring; ++i) {
    const std::int64_t left = o.offspring - i;
    const bool unlisted =
        static_cast<std::int64_t>(rng.below(static_cast<std::uint64_t>(left))) < unlistedLeft;
    // 0: mother unlisted, 1: father unlisted, 2: both.
    const int which = unlisted ? rng.belowInt(3) : -1;
    if (unlisted) --unlistedLeft;
    Parentage truth;
    int m = 0;
    int f = 0;
    if (which == 0 || which == 2) {
      m = o.mothers + rng.belowInt(unlistedMothers);
    } else {
      m = rng.belowInt(o.mothers);
      truth.mother = m + 1;
    }
    if (which == 1 || which == 2) {
      f = o.fathers + rng.belowInt(unlistedFathers);
    } else {
      f = rng.belowInt(o.fathers);
      truth.father = FIRST_FATHER_ID + f;
    }
    const Genotype& mother = mothers[static_cast<std::size_t>(m)];
    const Genotype& father = fathers[static_cast<std::size_t>(f)];
    for (std::size_t k = 0; k < pools.size(); ++k) {
      // Three coin flips per locus from one word: which allele of each parent, and column order.
      const std::uint64_t bits = rng.next();
      const int fromMother = mother[2 * k + (bits & 1)];
      const int fromFather = father[2 * k + ((bits >> 1) & 1)];
      const bool swap = ((bits >> 2) & 1) != 0;
      child[2 * k] = swap ? fromFather : fromMother;
      child[2 * k + 1] = swap ? fromMother : fromFather;
    }
    sink.son(withErrors(child), truth);
  }
}

// The command line that reproduces a cohort, for the files' first comment line.
inline std::string commandLine(const Options& o) {
  return "gencohort --seed " + std::to_string(o.seed) + " --offspring " +
         std::to_string(o.offspring) + " --mothers " + std::to_string(o.mothers) + " --fathers " +
         std::to_string(o.fathers) + " --loci " + std::to_string(o.loci);
}

// Collects the tables as text in the input format, for in-memory runs.
struct TextSink {
  std::string parents;
  std::string sons;
  std::vector<Parentage> truth;

  static void appendRow(std::string& out, const Genotype& alleles) {
    for (std::size_t c = 0; c < alleles.size(); ++c) {
      if (c != 0) out.push_back(' ');
      out += std::to_string(alleles[c]);
    }
  }
  void parent(const Genotype& alleles, int id) {
    appendRow(parents, alleles);
    parents += ' ' + std::to_string(id) + '\n';
  }
  void son(const Genotype& alleles, Parentage t) {
    appendRow(sons, alleles);
    sons.push_back('\n');
    truth.push_back(t);
  }
};

}  // namespace cohort
