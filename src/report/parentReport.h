#pragma once

#include <iosfwd>
#include <vector>

#include "model/candidates.h"

struct Son;

// Record path: the tests' and the bench's reference form, not the program's, which writes from a
// Classification (below). Writes the candidate parents of every son that has any: mothers and
// fathers side by side, each tagged by how it matched. Sons are numbered by position. Does not
// check or close `out`.
void writeParents(std::ostream& out, const std::vector<Son>& sons);

// The same report from a run's candidate lists; `ids` holds the parents' identifiers by row. The
// offspring are formatted on up to `threads` threads, the text the same for every count.
void writeParents(std::ostream& out, const Classification& classes, const std::vector<int>& ids,
                  unsigned threads);
