#pragma once

#include <vector>

class Data;
struct Son;

// Checks both tables, fixes nLoci of both from the first sons row, then appends to `out` one Son
// per sons row, in row order, with id, radius (radius, radius) and its four candidate lists, each
// in parents-row order. Every check comes before the first son is built; a failed one stops the
// run with its message.
void fillSpheres(Data& parents, Data& sons, std::vector<Son>& out, int radius);
