#pragma once

#include "model/candidates.h"
#include "model/trios.h"

struct Cohort;

// The run's search in three calls, the first made once whatever the radius:
//   const Cohort cohort = makeCohort(parents, sons, missingCode);  // checks; may stop the run
//   const Classification classes = classifyCohort(cohort, radius, threads);
//   const Trios trios = findTrios(cohort, classes, threads);
// cohort.parents[p.mother] and cohort.parents[p.father] are then the trio's parents, with their
// genotypes and identifiers; offspring i is row i of the sons table, identifier i + 1.

// The compatible trios of every offspring of `cohort`, given its candidate lists from
// classifyCohort: trios.start has one entry per offspring plus one, and offspring i's trios are
// trios.pairs[start[i], start[i + 1]), as parents-row indices (the mother below cohort.mothers),
// in the order "Fam.out" lists them. The same trios as `matings` on the sons of fillSpheres: the
// mothers and the fathers ranked by Son::selectBestD3's rule, every compatible pair in rank order,
// mothers' rank first. The offspring are split over `threads` threads; the result does not depend
// on their number. The candidate lists are only read, so one classification serves many calls.
Trios findTrios(const Cohort& cohort, const Classification& classes, unsigned threads);
