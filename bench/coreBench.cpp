// The inner loops of a run on simulated cohorts: the allele distance, the sphere classification of
// every parent for every offspring, and the trio check, plain and bit-parallel.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/compatibility.h"
#include "assign/trioSearch.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/espacio.h"
#include "model/genotype.h"
#include "model/individuo.h"
#include "model/trios.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"

namespace {

struct Tables {
  std::unique_ptr<Data> parents;
  std::unique_ptr<Data> sons;
};

// Both tables read from generated text, as the driver would read the files; nLoci still unset.
Tables makeTables(int offspring, int perSex, int loci) {
  valoresperdidos = MISSING_VALUE;
  SimulationOptions options;
  options.seed = 20240601;
  options.offspring = offspring;
  options.mothers = perSex;
  options.fathers = perSex;
  options.loci = loci;
  options.error = 0.01;
  options.missing = 0.01;
  options.unsampledMothers = 0.07;
  options.unsampledFathers = 0.07;
  const CohortText text = simulateText(options);
  std::istringstream parents(text.parents);
  std::istringstream sons(text.sons);
  Tables t;
  t.parents = std::make_unique<Data>(parents, MISSING_VALUE, std::string(COMMENT_MARKER));
  t.sons = std::make_unique<Data>(sons, MISSING_VALUE, std::string(COMMENT_MARKER));
  return t;
}

// Generating and classifying a dense cohort takes longer than one benchmark, so each is made once.
const std::vector<Son>& classifiedSons(int offspring, int perSex, int loci, int radius) {
  static std::map<std::tuple<int, int, int, int>, std::vector<Son>> cache;
  std::vector<Son>& sons = cache[{offspring, perSex, loci, radius}];
  if (sons.empty()) {
    Tables t = makeTables(offspring, perSex, loci);
    fillSpheres(*t.parents, *t.sons, sons, radius);
  }
  return sons;
}

void BM_D1(benchmark::State& state) {
  const int loci = static_cast<int>(state.range(0));
  Tables t = makeTables(256, 128, loci);
  t.parents->nLoci = loci;
  t.sons->nLoci = loci;
  std::vector<Punto> sons;
  std::vector<Punto> parents;
  for (int i = 0; i < 256; ++i) sons.push_back(t.sons->generateSon(i).genotype());
  for (int j = 0; j < 256; ++j) parents.push_back(t.parents->generateParent(j).genotype());
  std::size_t i = 0;
  for (auto _ : state) {
    const Distance d = Espacio::D1(sons[i % 256], parents[(i / 256 + i) % 256]);
    benchmark::DoNotOptimize(d);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_D1)->ArgName("loci")->Arg(6)->Arg(12)->Arg(16)->Arg(64);

// Args: offspring, parents per sex, loci, radius. Items are offspring-parent pairs. The program's
// classification on one thread; fillSpheres, the tests' plain reference, is not timed.
void BM_ClassifyCohort(benchmark::State& state) {
  const int offspring = static_cast<int>(state.range(0));
  const int perSex = static_cast<int>(state.range(1));
  const int loci = static_cast<int>(state.range(2));
  const int radius = static_cast<int>(state.range(3));
  Tables t = makeTables(offspring, perSex, loci);
  const Cohort cohort = makeCohort(*t.parents, *t.sons, MISSING_VALUE);
  std::size_t candidates = 0;
  for (auto _ : state) {
    const Classification classes = classifyCohort(cohort, radius, 1);
    candidates = classes.list.size();
    benchmark::DoNotOptimize(classes.list.data());
  }
  state.SetItemsProcessed(state.iterations() * offspring * 2 * perSex);
  state.counters["candidates/son"] = static_cast<double>(candidates) / offspring;
}
BENCHMARK(BM_ClassifyCohort)
    ->ArgNames({"sons", "perSex", "loci", "r"})
    ->Args({2000, 500, 12, 2})
    ->Args({2000, 500, 12, 4})
    ->Args({2000, 500, 12, 10})  // above the bit-parallel filter's radius
    ->Args({2000, 300, 6, 4})
    ->Args({2000, 300, 6, 8})
    ->Args({2000, 1000, 16, 2})
    ->Unit(benchmark::kMillisecond);

// The ranked candidates of the first sons that have both sexes, as the mating search sees them.
struct Ranked {
  const Son* son;
  std::vector<Progenitor> mothers;
  std::vector<Progenitor> fathers;
};

std::vector<Ranked> rankedSample(int radius, std::size_t count) {
  const std::vector<Son>& sons = classifiedSons(2000, 300, 6, radius);
  std::vector<Ranked> sample;
  for (const Son& s : sons) {
    Ranked r{&s, s.selectBestD3("M"), s.selectBestD3("P")};
    if (r.mothers.empty() || r.fathers.empty()) continue;
    sample.push_back(std::move(r));
    if (sample.size() == count) break;
  }
  return sample;
}

std::int64_t pairsOf(const std::vector<Ranked>& sample) {
  std::int64_t pairs = 0;
  for (const Ranked& r : sample)
    pairs += static_cast<std::int64_t>(r.mothers.size() * r.fathers.size());
  return pairs;
}

std::int64_t plainCount(const std::vector<Ranked>& sample) {
  std::int64_t found = 0;
  for (const Ranked& r : sample) {
    for (const Progenitor& m : r.mothers) {
      for (const Progenitor& f : r.fathers) found += checkCompatibility(*r.son, m, f) ? 1 : 0;
    }
  }
  return found;
}

std::int64_t bitCount(const std::vector<Ranked>& sample) {
  std::int64_t found = 0;
  std::vector<std::uint64_t> mothers;
  std::vector<std::uint64_t> fathers;
  for (const Ranked& r : sample) {
    const TrioTest test(*r.son);
    const std::size_t w = test.width();
    mothers.resize(r.mothers.size() * w);
    fathers.resize(r.fathers.size() * w);
    for (std::size_t m = 0; m < r.mothers.size(); ++m) test.cover(r.mothers[m], &mothers[m * w]);
    for (std::size_t f = 0; f < r.fathers.size(); ++f) test.cover(r.fathers[f], &fathers[f * w]);
    for (std::size_t m = 0; m < r.mothers.size(); ++m) {
      for (std::size_t f = 0; f < r.fathers.size(); ++f) {
        found += test.compatible(&mothers[m * w], &fathers[f * w]) ? 1 : 0;
      }
    }
  }
  return found;
}

// Arg: radius on the dense cohort (2000 sons, 300 + 300 parents, 6 loci). Items are trios tested,
// covers included for the bit-parallel test.
template <std::int64_t (*COUNT)(const std::vector<Ranked>&)>
void BM_Trio(benchmark::State& state) {
  const std::vector<Ranked> sample = rankedSample(static_cast<int>(state.range(0)), 200);
  // The two tests must agree; a benchmark of a wrong answer is worthless.
  const std::int64_t expected = plainCount(sample);
  if (bitCount(sample) != expected) {
    state.SkipWithError("TrioTest and checkCompatibility disagree");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(COUNT(sample));
  state.SetItemsProcessed(state.iterations() * pairsOf(sample));
  state.counters["pairs/son"] =
      static_cast<double>(pairsOf(sample)) / static_cast<double>(sample.size());
  state.counters["compatible"] = static_cast<double>(expected);
}
BENCHMARK(BM_Trio<plainCount>)
    ->Name("BM_TrioCheckCompatibility")
    ->ArgName("r")
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Trio<bitCount>)
    ->Name("BM_TrioTestCovers")
    ->ArgName("r")
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);

// Args: radius, threads on the dense cohort (2000 sons, 300 + 300 parents, 6 loci): the whole
// trio search by indices, ranking and covers included. Items are trios found.
void BM_FindTrios(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  const unsigned threads = static_cast<unsigned>(state.range(1));
  Tables t = makeTables(2000, 300, 6);
  const Cohort cohort = makeCohort(*t.parents, *t.sons, MISSING_VALUE);
  const Classification classes = classifyCohort(cohort, radius, threads);
  std::size_t found = 0;
  for (auto _ : state) {
    const Trios trios = findTrios(cohort, classes, threads);
    found = trios.pairs.size();
    benchmark::DoNotOptimize(trios.pairs.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(found));
  state.counters["trios"] = static_cast<double>(found);
}
BENCHMARK(BM_FindTrios)
    ->ArgNames({"r", "threads"})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({8, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
