#pragma once

#include <cstdint>
#include <vector>

#include "simulate/simulation.h"

class Rng;

// The alleles of one locus with their frequencies as integer weights, so that drawing needs no
// floating point.
struct AllelePool {
  std::vector<int> values;
  std::vector<std::uint64_t> cumulative;
  int step = 1;  // the ladder step: a typing error shifts an allele by multiples of it

  int draw(Rng& rng) const;
};

// A made-up microsatellite locus with the options' allele count range and ladder step.
AllelePool syntheticPool(Rng& rng, const SimulationOptions& options);

// The largest allele syntheticPool can make with these options.
std::int64_t largestSyntheticAllele(const SimulationOptions& options);

// The pools a run of simulate with these options draws every parent's alleles from: the truth
// of the population its cohort comes from. Needs simulationProblem(options) empty.
std::vector<AllelePool> simulationPools(const SimulationOptions& options);

// The typed alleles a table shows at one locus, weighted by how often, on the locus's ladderStep;
// values stay empty when the locus is missing everywhere.
AllelePool observedPool(const ParentTable& table, std::size_t locus);
