#pragma once

// Recorded mothers for a simulated cohort (simulate --known-mothers), as a pedigree keeps them:
// each offspring whose true mother was sampled has her on record, but with chance `mislabel`
// another mother of the cohort, drawn evenly from the sampled mothers of the truth, in her place
// (a clutch put under the wrong female's label). An offspring whose mother went unsampled has no
// record.

#include <cstdint>
#include <vector>

#include "formats/trio.h"

// Records by offspring, in the truth's order: Trio{offspring, mother, 0}, mother 0 where none.
std::vector<Trio> recordedMothers(const std::vector<Trio>& truth, double mislabel,
                                  std::uint64_t seed);
