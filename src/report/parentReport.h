#pragma once

#include <iosfwd>
#include <vector>

struct Son;

// Writes the candidate parents of every son that has any: mothers and fathers side by side, each
// tagged by how it matched. Sons are numbered by position. Does not check or close `out`.
void writeParents(std::ostream& out, const std::vector<Son>& sons);
