#pragma once

#include <iosfwd>
#include <vector>

struct Family;

// Writes "Fam.out" on `out`, which the caller opened and closes, and "Famgenotypes.out" on a stream
// of its own. A report that cannot be written stops the run, "Fam.out" checked first.
void writeFamilieswithGenotypes(std::ostream& out, const std::vector<Family>& families);

// The text of "Fam.out" and of "Famgenotypes.out" on open streams; neither is checked.
void writeFamilyTable(std::ostream& out, const std::vector<Family>& families);
void writeGenotypeTable(std::ostream& out, const std::vector<Family>& families);
void writeFamilies(std::ostream& fam, std::ostream& genotypes, const std::vector<Family>& families);
