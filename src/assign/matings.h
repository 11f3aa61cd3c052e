#pragma once

#include <vector>

struct Son;
struct Family;

// Record path: the tests' and the bench's reference form, not the program's. parentage finds its
// trios with findTrios (assign/trioSearch.h); this walks the design's Son and Family records and
// tests every pair of a ranked mother and a ranked father with checkCompatibility, with none of
// the covers or the pair search, so that the two can be held against each other.
// Appends, son by son, one Family for every compatible pair, mothers' rank first. Both parents of
// every stored family carry `assigned`; the stored son carries no candidate lists. The sons are
// taken by value and released one by one as they are done, so that families reuse their memory: a
// caller done with its sons moves them in.
void matings(std::vector<Son> sons, std::vector<Family>& families);
