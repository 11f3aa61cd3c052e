#pragma once

// A simulated cohort of candidate parents and offspring whose true parents are known: the
// benchmark's tables, the tests' random tables and the power analysis of a marker panel all come
// from here, so one seed and one set of options give the same tables on every platform.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trio.h"
#include "formats/truth.h"

// Candidate parents taken from a user's table: rows as the table reader stores them (two alleles
// per locus, then the identifier), the mothers in the first `mothers` rows.
struct ParentTable {
  std::vector<std::vector<int>> rows;
  int mothers = 0;
  int loci = 0;
};

enum class ParentSource {
  synthetic,  // allele pools made up per locus
  like,       // new parents drawn from the table's allele frequencies, locus by locus
  reuse,      // the table's parents as they are; only the offspring are simulated
};

struct SimulationOptions {
  std::uint64_t seed = 1;
  ParentSource source = ParentSource::synthetic;
  const ParentTable* table = nullptr;  // Like and Reuse only
  // Synthetic only: loci, alleles per locus drawn from allelesMin..allelesMax, ladder step.
  int loci = 10;
  int allelesMin = 8;
  int allelesMax = 20;
  int step = 2;
  // Synthetic: required; Like: 0 keeps the table's counts; Reuse: ignored.
  int mothers = 0;
  int fathers = 0;
  int offspring = 0;
  int pairs = 0;  // 0: random mating
  // Synthetic and Like: candidates of each sex come in full-sib families of this many, each
  // family the children of two founders that are not written; 1: unrelated.
  int sibs = 1;
  // Per allele, a shift of `shift` ladder steps up or down; per locus, both alleles missing.
  // Applied to every written genotype except the reused parents, which are real data.
  double error = 0;
  int shift = 1;
  // Of the typing errors, the share that are gross: any other allele of the locus's pool, drawn
  // by the pool's frequencies, in place of a shift.
  double gross = 0;
  double missing = 0;
  // Shares of offspring (of pairs, with `pairs`) whose true mother or father is not written.
  double unsampledMothers = 0;
  double unsampledFathers = 0;
  // Of the unsampled parents, the share that is a full sib of a written candidate of the same sex
  // (of its family with `sibs`, else a child of two founders each carrying one of its alleles).
  double unsampledSibs = 0;
  // Per locus, the frequency of an allele the typing cannot see, in every simulated genotype: a
  // carrier is written as a homozygote of its other allele, a double null as missing. A locus
  // past the end, or at 0, has none. Not with Reuse, whose parents are real.
  std::vector<double> nulls;
  // Sites that keep to themselves: candidate i of either sex lives at site i % sites, offspring
  // n (from 1) at site (n - 1) % sites, and its sampled parents are of its site. Random mating
  // only, synthetic parents only.
  int sites = 1;
  // The share of the written candidates whose sex is unknown, spread evenly over the file's order:
  // each is written among the mothers and again among the fathers, and ids.tsv gives both rows
  // its one name and sex U. The simulation itself, and truth.tsv, keep the true sexes.
  double unsexed = 0;
  // Generations of offspring, `offspring` in each: the first of the candidates, each later one of
  // the one before, whose offspring (odd numbers female, even male) are written among the
  // candidates too with the genotypes typed once. The unsampled parents of a later generation are
  // untyped newcomers. Born: the candidates in year 0, generation g in year g. Random mating and
  // synthetic parents only.
  int generations = 1;
};

// With generations: the generation (from 1) of offspring `number`, and the offspring a parent
// row is (0 for a first candidate), by its identifier.
int generationOf(int number, int perGeneration);
int offspringAsParent(int id, const SimulationOptions& options);

// Whether the candidate at `position` of the file's order (from 0) has its sex unknown.
bool unsexedAt(std::size_t position, double share);

// The site (from 0) of a simulated parent by its identifier, and of offspring n.
int parentSite(int id, int sites);
int offspringSite(int number, int sites);

// The generated rows in file order: every parent (mothers, then fathers), then every offspring.
struct CohortSink {
  std::function<void(const std::vector<int>& alleles, int id)> parent;
  std::function<void(const std::vector<int>& alleles, const TruthRow& truth)> son;
};

// What the typing did: the alleles written typed (a null's copy and a missing locus not counted)
// and how many of them were misread, whose ratio is the realised error rate.
struct TypingCounts {
  std::size_t reads = 0;
  std::size_t misreads = 0;
};

// Needs simulationProblem(options) (simulate/simulationCheck.h) to find no fault.
TypingCounts simulate(const SimulationOptions& options, const CohortSink& sink);
