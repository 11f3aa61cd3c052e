/*
 * Pins the name derived from a locus's two column headers: their common start without a trailing
 * separator, or the first header if nothing is shared.
 */
#include <gtest/gtest.h>

#include "tools/convert/genotypeSheet.h"

namespace {

TEST(GenotypeSheet, NamesATwoColumnLocusByWhatItsHeadersShare) {
  EXPECT_EQ(pairedLocusName("L1_1", "L1_2"), "L1");
  EXPECT_EQ(pairedLocusName("Loc10a", "Loc10b"), "Loc10");
  EXPECT_EQ(pairedLocusName("L1", "L1.1"), "L1");
  EXPECT_EQ(pairedLocusName("L1", ""), "L1");
  EXPECT_EQ(pairedLocusName("Ssa85 A", "Ssa85 B"), "Ssa85");
  EXPECT_EQ(pairedLocusName("first", "other"), "first");
}

}  // namespace
