#pragma once

#include <cstddef>
#include <vector>

#include "model/espacio.h"
#include "model/genotype.h"
#include "model/individuo.h"
#include "model/tables.h"

class Data;

// The two tables of a run, checked, with every parent built once: what the classification and the
// trio search share, whatever the radius. The offspring are read in place from their table.
struct Cohort {
  std::size_t nLoci = 0;
  std::size_t mothers = 0;                              // parents [0, mothers) are the mothers
  std::vector<Progenitor> parents;                      // in row order, hasMissing set
  std::vector<std::vector<Espacio::Locus>> parentLoci;  // per parent
  const Data* sons = nullptr;                           // must outlive every use of the cohort
  // The tables' missing code, which the prepared loci and the trio test compare alleles with.
  int missingCode = MISSING_VALUE;

  std::size_t sonCount() const;
  bool sonHasMissing(std::size_t i) const;
  // Offspring i's genotype as stored, into a buffer the caller reuses.
  void sonGenotype(std::size_t i, Punto& genotype) const;
  void sonLoci(std::size_t i, std::vector<Espacio::Locus>& loci) const;
};

// Checks both tables, stopping the run with the first failing check's message; takes nLoci from
// the first sons row; counts the mothers with contmadres and builds every parent. The tables are
// left as they are. `missingCode` is the one the tables were read with; valoresperdidos is not
// read, so that the companion needs no process-wide code.
Cohort makeCohort(const Data& parents, const Data& sons, int missingCode);
