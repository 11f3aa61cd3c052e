#pragma once

// A recorded parent (best --known): an offspring's mother or father as a pedigree record names
// it, right with chance 1 - m, m the mislabel share. A wrong record leaves the side to the
// ordinary prior (stats/parentageModel.h), which may draw the recorded parent R too, so that on
// that side, with n candidates, the unsampled share u and the relatives' share q,
//   pi(R) = (1 - m) + m (1 - u) / n,   pi(P) = m (1 - u) / n for every other candidate P,
//   pi(0) = m u (1 - q),               pi(rel P) = m u q / n,
// and for a recorded parent that was never typed, whom "not sampled" stands for,
//   pi(0) = (1 - m) + m u (1 - q),     the rest as above.
// Every hypothesis of the side carries the factor m, which cancels; the recorded one carries
// besides the offset ln[pi(R) / (m (1 - u) / n)] = ln[1 + (1 - m) n / (m (1 - u))] on its ln
// prior, or ln[1 + (1 - m) / (m u (1 - q))] untyped. Of the posterior of the hypotheses that name
// the record, the share 1 - e^-offset has the record right; the EM's m is the mean over the
// records of the rest (Dempster, Laird and Rubin 1977, as for the unsampled shares), with a Beta
// prior worth MISLABEL_PSEUDO_RECORDS records at MISLABEL_START.

#include <cstddef>
#include <cstdint>

#include "stats/candidateMask.h"

inline constexpr double MISLABEL_START = 0.05;
inline constexpr double MISLABEL_PSEUDO_RECORDS = 10;
// The EM keeps m inside these: at 0 no record could ever be doubted again, and a record wrong
// more often than right records nothing.
inline constexpr double MISLABEL_FLOOR = 1e-4;
inline constexpr double MISLABEL_CEILING = 0.5;

// The offset on the ln prior of the side's recorded hypothesis; 0 for NO_RECORD. `candidates`
// is n, the side's candidates the offspring may take (at least 1).
double recordLogOffset(std::uint32_t record, double mislabel, double unsampled, double relatives,
                       std::size_t candidates);

// Of the posterior of the hypotheses naming the record, the share that has it right.
double recordRightShare(double offset);

// The EM's next m from the expected wrong records among `records`.
double mislabelStep(double wrong, double records);
