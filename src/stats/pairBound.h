#pragma once

// The bar a pair of parents must clear to weigh in an offspring's posteriors, from the bound
// lod(M, F) <= single(M) + beta(F) (both derived in stats/parentageModel.h).

#include <cstddef>
#include <vector>

// Floating sums may put a pair a hair above its bound; the bound gives it this much room.
inline constexpr double PAIR_SLACK = 1e-6;

// ln 1e6: the pairs left out of the posteriors weigh less than e^-this of the best, all told.
double leftOutLog();

// The bar for the best score `best` with the pairs' log prior `pairPrior`, from every parent
// row's single lod and beta (mothers first, `mothers` of them) and the bar that counts every
// pair as at the bar, best - `reach` (searchReach): the highest the derivation allows, never
// above best.
double pairBar(double best, double pairPrior, const std::vector<double>& singleLods,
               const std::vector<double>& betas, std::size_t mothers, double reach);

// How far below the best every pair under `bar` lies: under the bar, and, as all of them
// together weigh less than e^-leftOutLog() of the best, each one at least that far.
double reachOf(double best, double bar);
