#include "stats/pairBound.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "stats/bestTrio.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// In the bar's bounds a term further than this below the largest counts as if at this edge.
constexpr double FAR = 20;

}  // namespace

double leftOutLog() {
  static const double TARGET = std::log(1e6);
  return TARGET;
}

int sideLevel(double x1, double x2) {
  const bool first = x2 <= x1;
  const double r = first ? x2 / x1 : x1 / x2;
  int level = 0;
  double edge = 0.05;
  while (level < SIDE_LEVELS && r <= edge) {
    ++level;
    edge *= 0.1;
  }
  return first ? level : -level;
}

double sideLevelLog() {
  static const double STEP = std::log(0.1);
  return STEP;
}

double searchReach(std::size_t mothers, std::size_t fathers) {
  const double hypotheses = (static_cast<double>(mothers) + 1) * (static_cast<double>(fathers) + 1);
  return std::log(1e6) + std::log(hypotheses);
}

double reachOf(double best, double bar) { return std::max(best - bar, leftOutLog()); }

// Of the mothers, only the K whose pairs with every father could weigh more than e^-1 / n_m of
// the allowance may pair above the bar; the others, and the bar times n_f for those K, bound
// what is left out (so for fathers, the higher bar kept; never below searchReach's).
double pairBar(double best, double pairPrior, const std::vector<double>& singleLods,
               const std::vector<double>& betas, std::size_t mothers, double reach) {
  const std::size_t parents = singleLods.size();
  const std::size_t fathers = parents - mothers;
  const double allowed = best - leftOutLog();
  double bar = best - reach;
  // ln sum e^beta over parent rows [from, to), bounded from above: a term far below the top
  // counts as if it were at the edge, which spares its exp.
  const auto logSum = [&](std::size_t from, std::size_t to) {
    double top = -INF;
    for (std::size_t p = from; p < to; ++p) top = std::max(top, betas[p]);
    double sum = 0;
    std::size_t far = 0;
    for (std::size_t p = from; p < to; ++p) {
      if (betas[p] > top - FAR) {
        sum += std::exp(betas[p] - top);
      } else {
        ++far;
      }
    }
    return top + std::log(sum + static_cast<double>(far) * std::exp(-FAR));
  };
  const struct {
    std::size_t from, to, others;
    double othersLogSum;
  } sides[2] = {{0, mothers, fathers, logSum(mothers, parents)},
                {mothers, parents, mothers, logSum(0, mothers)}};
  for (const auto& side : sides) {
    const double count = static_cast<double>(side.to - side.from);
    if (count == 0 || side.others == 0) return best;
    const double cut = allowed - 1 - std::log(count);
    double heavy = 0;
    for (std::size_t p = side.from; p < side.to; ++p) {
      heavy += pairPrior + singleLods[p] + side.othersLogSum >= cut;
    }
    if (heavy == 0) return best;
    bar = std::max(bar, allowed + std::log(1 - std::exp(-1.0)) -
                            std::log(heavy * static_cast<double>(side.others)));
  }
  return std::min(bar, best);
}
