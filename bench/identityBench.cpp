// The identity search of check and best (stats/sampleIdentity.h) on simulated cohorts of up to a
// million offspring and 2,000 candidates, with a tenth of a percent of the offspring typed again
// as a parent. Its goal: a few seconds at the largest size on all cores, where comparing every
// pair would take hours.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "input/data.h"
#include "model/genotype.h"
#include "model/tables.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "stats/sampleIdentity.h"

namespace {

struct Tables {
  std::unique_ptr<Data> parents;
  std::unique_ptr<Data> sons;
};

// Made once per size: simulating a million offspring takes longer than the search.
const Tables& tables(int offspring, int loci) {
  static std::map<std::pair<int, int>, Tables> cache;
  Tables& t = cache[{offspring, loci}];
  if (!t.parents) {
    valoresperdidos = MISSING_VALUE;
    SimulationOptions options;
    options.seed = 20261226;
    options.offspring = offspring;
    options.mothers = 1000;
    options.fathers = 1000;
    options.loci = loci;
    options.error = 0.01;
    options.missing = 0.01;
    const CohortText text = simulateText(options);
    const std::string marker(COMMENT_MARKER);
    t.parents = std::make_unique<Data>(Data::fromText(text.parents, MISSING_VALUE, marker, 1));
    t.sons = std::make_unique<Data>(Data::fromText(text.sons, MISSING_VALUE, marker, 1));
    const auto nLoci = static_cast<std::ptrdiff_t>(2 * loci);
    for (std::size_t o = 0; o < t.sons->rows.size(); o += 1000) {
      const std::vector<int>& parent = t.parents->rows[(o / 1000) % t.parents->rows.size()];
      t.sons->rows[o].assign(parent.begin(), parent.begin() + nLoci);
    }
  }
  return t;
}

void BM_IdenticalGenotypes(benchmark::State& state) {
  const auto offspring = static_cast<int>(state.range(0));
  const auto loci = static_cast<int>(state.range(1));
  const Tables& t = tables(offspring, loci);
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::size_t pairs = 0;
  for (auto _ : state) {
    const std::vector<IdentityPair> found =
        identicalGenotypes(t.parents->rows, t.sons->rows, static_cast<std::size_t>(loci), threads);
    pairs = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["planted"] = static_cast<double>((offspring + 999) / 1000);
  state.SetLabel(offspring == 1000000 ? "goal: <= 5 s on all cores (x 2,000 candidates)" : "");
}
BENCHMARK(BM_IdenticalGenotypes)
    ->ArgNames({"offspring", "loci"})
    ->Args({100000, 10})
    ->Args({100000, 16})
    ->Args({1000000, 10})
    ->Args({1000000, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
