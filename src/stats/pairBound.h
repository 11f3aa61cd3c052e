#pragma once

// The bar a pair of parents must clear to weigh in an offspring's posteriors, from the bound
// lod(M, F) <= single(M) + beta(F) (both derived in stats/parentageModel.h).

#include <cstddef>
#include <vector>

// Floating sums may put a pair a hair above its bound; the bound gives it this much room.
inline constexpr double PAIR_SLACK = 1e-6;

// At a locus where the offspring is heterozygous (o1, o2), a parent is one-sided to o1 at level
// L when r = x_2 / x_1 <= 10^-L / 2, and likewise to o2. Two parents one-sided to the same
// allele, r' the mother's and r the father's, give
//   L_k(M, F) / L_k(0, 0) = x'_1 x_1 (r' + r) / 2,
// while the bound's factor is x'_1 (1 + r') / 2 * x_1 (or x'_1 x_1 (1 + r) / 2 the other way):
// the pair lies at least ln(1 / (r' + r)) >= L ln 10 below either bound at such a locus, L the
// lower level of the two. A cover test of bit masks, one bit per level, takes that off before a
// pair's product is taken.
inline constexpr int SIDE_LEVELS = 4;
// The level of a parent with x_1, x_2: L > 0 one-sided to o1, -L to o2, 0 neither.
int sideLevel(double x1, double x2);
// ln 10^-1: what each level both parents reach takes off.
double sideLevelLog();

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
