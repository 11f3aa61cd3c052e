/*
 * Parses a parents text and a sons text into two heap-held tables and makes one cohort from them,
 * which loci() later reads together with the tables' rows.
 */
#pragma once

// Two tables read from text and made a cohort, as best reads them.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assign/cohort.h"
#include "input/data.h"
#include "simulate/cohortText.h"
#include "stats/bestTrio.h"

namespace support {

inline std::unique_ptr<Data> dataFromText(const std::string& text) {
  std::istringstream in(text);
  return std::make_unique<Data>(in, MISSING_VALUE, "#");
}

struct Read {
  std::unique_ptr<Data> parents;
  std::unique_ptr<Data> sons;
  Cohort cohort;

  Read(const std::string& parentsText, const std::string& sonsText)
      : parents(dataFromText(parentsText)), sons(dataFromText(sonsText)) {
    // Done in the body, not the initialiser list, because it dereferences both tables, which are
    // filled by then.
    cohort = makeCohort(*parents, *sons, MISSING_VALUE);
  }
  explicit Read(const CohortText& text) : Read(text.parents, text.sons) {}
  std::vector<LocusAlleles> loci() const {
    return tableLoci(parents->rows, sons->rows, cohort.nLoci, {});
  }
};

}  // namespace support
