#include "decide/radiusChoice.h"

#include <algorithm>
#include <cassert>

#include "report/text.h"

namespace {

double percent(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

double withTrio(const SweepRow& row) {
  return percent(row.counts.offspring - row.counts.noTrio, row.counts.offspring);
}

}  // namespace

RadiusChoice chooseRadius(const std::vector<SweepRow>& rows) {
  assert(!rows.empty());
  assert(std::is_sorted(rows.begin(), rows.end(),
                        [](const SweepRow& a, const SweepRow& b) { return a.radius < b.radius; }));
  if (rows.front().hasTruth) {
    const bool byBest = rows.front().hasBest;
    const auto rightOnes = [byBest](const SweepRow& row) {
      return byBest ? row.best.trioExact : row.truth.only;
    };
    const SweepRow* chosen = &rows.front();
    for (const SweepRow& row : rows) {
      if (rightOnes(row) > rightOnes(*chosen)) chosen = &row;
    }
    std::string tied;
    for (const SweepRow& row : rows) {
      if (&row != chosen && rightOnes(row) == rightOnes(*chosen)) {
        tied += (tied.empty() ? "" : ", ") + std::to_string(row.radius);
      }
    }
    const int right = rightOnes(*chosen);
    const int sampled = chosen->truth.sampled;
    std::string reason =
        std::string(byBest ? "the best trio is the true one" : "the true trio is the only trio") +
        " for " + std::to_string(right) + " of " + std::to_string(sampled) +
        " offspring with both parents sampled (" + fixed(percent(right, sampled), 1) + "%), " +
        (tied.empty() ? "more than at any other radius swept"
                      : "as at radius " + tied + ", the smallest taken");
    if (byBest) {
      // A larger radius also lets more wrong parents in; the count of exact ones cannot show
      // that cost. The count is named by its column of the table, so that the two read the same.
      reason += "; there " + std::to_string(chosen->best.wrong) +
                " best rows name a wrong parent (best_wrong)";
    }
    return {chosen->radius, reason};
  }
  if (rows.size() == 1) return {rows.front().radius, "the only radius swept"};
  // Every step after the chosen radius grows by less than a point, not only the next: on a 2-unit
  // ladder an odd radius adds nothing, and the even one after it does.
  std::size_t chosen = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (withTrio(rows[i]) - withTrio(rows[i - 1]) >= 1.0) chosen = i;
  }
  const SweepRow& last = rows.back();
  if (chosen + 1 == rows.size()) {
    return {last.radius, "the share of offspring with at least one trio (" +
                             fixed(withTrio(last), 1) +
                             "% here) still grows by a point or more per step: sweep larger radii"};
  }
  return {rows[chosen].radius,
          "past it the share of offspring with at least one trio grows by less than one point "
          "per step (" +
              fixed(withTrio(rows[chosen]), 1) + "% here, " + fixed(withTrio(last), 1) +
              "% at radius " + std::to_string(last.radius) + ")"};
}
