/*
 * Builds the shared, radius-independent view of the two tables: makeCohort prepares every parent
 * once, both as a record and as loci ready for distance tests, while offspring are converted from
 * their rows on demand.
 */
#include "assign/cohort.h"

#include "input/data.h"
#include "input/tableChecks.h"
#include "model/genotype.h"

std::size_t Cohort::sonCount() const { return sons->rows.size(); }

bool Cohort::sonHasMissing(std::size_t i) const { return sons->rowHasMissing[i]; }

void Cohort::sonGenotype(std::size_t i, Punto& genotype) const {
  const std::vector<int>& row = sons->rows[i];
  genotype.resize(nLoci);
  // Locus k takes columns 2k and 2k + 1, so locus 2 reads columns 4 and 5.
  for (std::size_t k = 0; k < nLoci; ++k) genotype[k] = Par{row[2 * k], row[2 * k + 1]};
}

void Cohort::sonLoci(std::size_t i, std::vector<Espacio::Locus>& loci) const {
  const std::vector<int>& row = sons->rows[i];
  loci.resize(nLoci);
  for (std::size_t k = 0; k < nLoci; ++k) {
    loci[k] = Espacio::locusOf(Par{row[2 * k], row[2 * k + 1]}, missingCode);
  }
}

Cohort makeCohort(const Data& parents, const Data& sons, int missingCode) {
  checkTables(parents.rows, sons.rows);
  Cohort cohort;
  cohort.missingCode = missingCode;
  // Read only after checkTables, as front() needs a row.
  cohort.nLoci = sons.rows.front().size() / 2;
  cohort.mothers = static_cast<std::size_t>(contmadres(parents.rows));
  cohort.parents.reserve(parents.rows.size());
  cohort.parentLoci.reserve(parents.rows.size());
  for (std::size_t j = 0; j < parents.rows.size(); ++j) {
    Progenitor& p = cohort.parents.emplace_back(parentOf(parents.rows[j], cohort.nLoci));
    p.hasMissing = parents.rowHasMissing[j];
    Espacio::lociOf(p.genotype(), missingCode, cohort.parentLoci.emplace_back());
  }
  // Only the address is kept, so later changes to the sons table would show through the cohort.
  cohort.sons = &sons;
  return cohort;
}
