#include "decide/radiusChoice.h"

#include <algorithm>
#include <cassert>

#include "report/text.h"

namespace {

double percent(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

double withTrio(const SweepRow& row) {
  return percent(row.counts.offspring - row.counts.noTrio, row.counts.offspring);
}

std::int64_t offspringWithTrio(const SweepRow& row) {
  return row.counts.offspring - row.counts.noTrio;
}

// An offspring has one true trio, so every trio past the first of each offspring is wrong,
// whatever the truth: at least this many of the row's trios are.
std::int64_t surelyWrong(const SweepRow& row) {
  return std::max<std::int64_t>(0, row.counts.trios - offspringWithTrio(row));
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
  // The first step whose surely wrong trios grow by more than the offspring with a trio, the most
  // that the true trios can grow by: past it the new trios are mostly wrong ones.
  std::size_t outgrown = rows.size();
  for (std::size_t i = 1; i < rows.size() && outgrown == rows.size(); ++i) {
    if (surelyWrong(rows[i]) - surelyWrong(rows[i - 1]) >
        offspringWithTrio(rows[i]) - offspringWithTrio(rows[i - 1])) {
      outgrown = i - 1;
    }
  }
  // Every step after the chosen radius grows by less than a point, not only the next: on a 2-unit
  // ladder an odd radius adds nothing, and the even one after it does.
  std::size_t levelled = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (withTrio(rows[i]) - withTrio(rows[i - 1]) >= 1.0) levelled = i;
  }
  const SweepRow& last = rows.back();
  if (outgrown < rows.size() && outgrown <= levelled) {
    const SweepRow& at = rows[outgrown];
    const SweepRow& next = rows[outgrown + 1];
    return {
        at.radius,
        "past it the trios beyond one per offspring, wrong whatever the truth, grow faster than "
        "the offspring with a trio, which bound the true ones (an offspring has one): from "
        "radius " +
            std::to_string(at.radius) + " to " + std::to_string(next.radius) + ", " +
            std::to_string(surelyWrong(next) - surelyWrong(at)) + " more of them against " +
            std::to_string(offspringWithTrio(next) - offspringWithTrio(at)) +
            " more offspring with a trio"};
  }
  if (levelled + 1 == rows.size()) {
    return {last.radius,
            "the rule did not settle within the radii swept: the share of offspring with at least "
            "one trio (" +
                fixed(withTrio(last), 1) +
                "% here) still grows by a point or more per step, and the trios beyond one per "
                "offspring never outgrew it; sweep larger radii"};
  }
  return {rows[levelled].radius,
          "past it the share of offspring with at least one trio grows by less than one point "
          "per step (" +
              fixed(withTrio(rows[levelled]), 1) + "% here, " + fixed(withTrio(last), 1) +
              "% at radius " + std::to_string(last.radius) + ")"};
}
