#pragma once

#include <cstdint>
#include <vector>

#include "model/candidates.h"
#include "model/genotype.h"

class Data;
struct Cohort;
struct Son;

// Record path: the tests' and the bench's reference form, not the program's. parentage runs
// classifyCohort on a Cohort; this tests every parent against every son's Sphere directly, with
// none of the filter or the index path, so that the two can be held against each other.
// Checks both tables, fixes nLoci of both from the first sons row, then appends to `out` one Son
// per sons row, in row order, with id, radius (radius, radius) and its four candidate lists, each
// in parents-row order. Every check comes before the first son is built; a failed one stops the
// run with its message.
void fillSpheres(Data& parents, Data& sons, std::vector<Son>& out, int radius);

// The candidate lists of every offspring of `cohort` for the sphere radius (radius, radius), as
// fillSpheres fills them, the offspring split over `threads` threads.
Classification classifyCohort(const Cohort& cohort, int radius, unsigned threads);

// Appends parent `parent` to an offspring's candidates when its distance `d` from the offspring
// puts it inside or half inside the sphere of radius `sphere`: the one rule of the lists.
void addCandidate(const Distance& d, const Par& sphere, std::uint32_t parent,
                  std::vector<CandidateEntry>& out);
