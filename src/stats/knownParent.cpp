#include "stats/knownParent.h"

#include <algorithm>
#include <cmath>

double recordLogOffset(std::uint32_t record, double mislabel, double unsampled, double relatives,
                       std::size_t candidates) {
  if (record == NO_RECORD) return 0;
  const double m = std::clamp(mislabel, MISLABEL_FLOOR, 1.0);
  // The share of a wrong record that the recorded hypothesis gets by chance; at u = 1 or q = 1
  // it gets none, and the floor keeps the offset finite.
  constexpr double TINY = 1e-300;
  const double chance =
      record == UNTYPED_RECORD
          ? unsampled * (1 - relatives)
          : (1 - unsampled) / static_cast<double>(std::max<std::size_t>(candidates, 1));
  return std::log1p((1 - m) / (m * std::max(chance, TINY)));
}

double recordRightShare(double offset) { return -std::expm1(-offset); }

double mislabelStep(double wrong, double records) {
  return std::clamp(
      (wrong + MISLABEL_PSEUDO_RECORDS * MISLABEL_START) / (records + MISLABEL_PSEUDO_RECORDS),
      MISLABEL_FLOOR, MISLABEL_CEILING);
}
