/*
 * Flattens a cohort and its trios into the plain records that the report writers read. Both
 * functions keep the order of cohort.parents, so one position means the same parent in the id
 * list, in input.parents and in the allele buffer.
 */
#include "driver/reportInputs.h"

#include "assign/cohort.h"
#include "input/data.h"
#include "model/trios.h"

std::vector<int> parentIds(const Cohort& cohort) {
  std::vector<int> ids;
  ids.reserve(cohort.parents.size());
  for (const Progenitor& p : cohort.parents) ids.push_back(p.id);
  return ids;
}

FamilyReportInput familyReportInput(const Cohort& cohort, int radius, const Trios& trios,
                                    std::vector<int>& parentAlleles) {
  FamilyReportInput input;
  input.sonsWithFamily = trios.sonsWithTrios();
  input.radius = radius;
  input.nLoci = cohort.nLoci;
  input.trios = &trios;
  // Pointers into this buffer are taken only after it is filled, because growing it could move the
  // alleles.
  parentAlleles.clear();
  parentAlleles.reserve(2 * cohort.nLoci * cohort.parents.size());
  for (const Progenitor& p : cohort.parents) {
    for (const Par& locus : p.genotype()) {
      parentAlleles.push_back(locus.first);
      parentAlleles.push_back(locus.second);
    }
  }
  input.parents.reserve(cohort.parents.size());
  for (std::size_t j = 0; j < cohort.parents.size(); ++j) {
    // With 10 loci, parent row 3 starts at allele 60; this needs exactly nLoci loci in each
    // genotype.
    input.parents.push_back({cohort.parents[j].id, cohort.parents[j].hasMissing,
                             parentAlleles.data() + 2 * cohort.nLoci * j, cohort.nLoci});
  }
  input.sons.reserve(cohort.sonCount());
  for (std::size_t i = 0; i < cohort.sonCount(); ++i) {
    input.sons.push_back({static_cast<int>(i) + 1, cohort.sonHasMissing(i),
                          cohort.sons->rows[i].data(), cohort.nLoci});
  }
  return input;
}
