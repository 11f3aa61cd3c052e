#pragma once

#include <vector>

// What an allele value says apart from any model: whether it was typed, and the step of a locus's
// ladder. The simulator and the statistics both read alleles this way.

// False for the missing code and for what the reader stores for an invalid allele.
bool isTyped(int allele);

// The most common difference between neighbouring distinct alleles, the smaller on a tie; 1 with
// fewer than two alleles.
int ladderStep(const std::vector<int>& alleles);
