#pragma once

// The checks of `check` that look at the rows of both tables together: the row rules that stop
// parentage, each reported where it fails, and what is legal but likely unintended.

#include <vector>

#include "tools/check/tableScan.h"

class IdNames;

// Needs both tables scanned; their rows are those the reader would store. The loci are reviewed
// on up to `threads` threads, with the same findings for every count. Rows `names` gives one name
// are one individual, whose genotype is theirs twice by design.
std::vector<Finding> reviewTables(const ScannedTable& parents, const ScannedTable& sons,
                                  unsigned threads = 1, const IdNames* names = nullptr);
