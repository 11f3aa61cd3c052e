#pragma once

#include <vector>

struct Son;
struct Family;

// Appends, son by son, one Family for every compatible pair of a ranked mother and a ranked
// father, mothers' rank first. Both parents of every stored family carry `assigned`; the stored
// son carries no candidate lists. The sons are not changed.
void matings(const std::vector<Son>& sons, std::vector<Family>& families);
