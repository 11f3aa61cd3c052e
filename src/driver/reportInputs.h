#pragma once

#include <vector>

#include "report/familyReport.h"

struct Cohort;
struct Trios;

// The parents' identifiers by row, as the parent report reads them.
std::vector<int> parentIds(const Cohort& cohort);

// The family reports' view of a run's trios. Points into `cohort`'s offspring table, into `trios`
// and into `parentAlleles`, which it fills; all three must outlive it.
FamilyReportInput familyReportInput(const Cohort& cohort, int radius, const Trios& trios,
                                    std::vector<int>& parentAlleles);
