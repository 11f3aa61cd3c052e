#pragma once

#include <vector>

struct Son;
struct Family;

// Appends, son by son, one Family for every compatible pair of a ranked mother and a ranked
// father, mothers' rank first. Both parents of every stored family carry `assigned`; the stored
// son carries no candidate lists. The sons are taken by value and released one by one as they are
// done, so that families reuse their memory: a caller done with its sons moves them in.
void matings(std::vector<Son> sons, std::vector<Family>& families);
