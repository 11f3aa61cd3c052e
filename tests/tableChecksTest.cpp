#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/data.h"
#include "input/tableChecks.h"
#include "model/genotype.h"

namespace {

using Row = std::vector<int>;

// The widths come from the first rows: two loci of sons, parents with one extra column.
TEST(TableChecks, RowPredicatesAgainstTheFirstRows) {
  const TableWidths widths = tableWidths(Row{1, 2, 3, 4, 11, 7}, Row{1, 2, 3, 4});
  EXPECT_EQ(widths.sons, 4u);
  EXPECT_EQ(widths.identifier, 4u);
  EXPECT_EQ(widths.parents, 6u);
  EXPECT_EQ(widths.motherColumn, 5u);
  EXPECT_TRUE(sonsWidthIsEven(widths));
  EXPECT_FALSE(sonsWidthIsEven(tableWidths(Row{1, 2, 3, 4}, Row{1, 2, 3})));
  // A parents row shorter than the identifier column plus one is short even when the first
  // row is as short.
  EXPECT_EQ(tableWidths(Row{1, 2, 3}, Row{1, 2, 3, 4}).parents, 5u);

  EXPECT_TRUE(sonsRowIsLongEnough(Row{1, 2, 3, 4, 5}, widths));
  EXPECT_FALSE(sonsRowIsLongEnough(Row{1, 2, 3}, widths));
  EXPECT_TRUE(parentsRowIsLongEnough(Row{1, 2, 3, 4, 5, 6}, widths));
  EXPECT_FALSE(parentsRowIsLongEnough(Row{1, 2, 3, 4, 5}, widths));
  EXPECT_TRUE(hasValidIdentifier(Row{1, 2, 3, 4, 2001, 6}, widths));
  EXPECT_FALSE(hasValidIdentifier(Row{1, 2, 3, 4, INVALID_ALLELE, 6}, widths));
}

TEST(TableChecks, MotherRowsByTheLastColumnOfTheFirstRow) {
  struct Case {
    const char* name;
    Row row;
    std::size_t column;
    bool mother;
  };
  const std::vector<Case> cases = {
      {"below the limit", {1, 2, MOTHER_ID_LIMIT - 1}, 2, true},
      {"at the limit", {1, 2, MOTHER_ID_LIMIT}, 2, false},
      {"invalid value", {1, 2, INVALID_ALLELE}, 2, true},
      {"other column decides", {1, 2, 2500, 7}, 3, true},
      {"too short for the column", {1, 2}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isMotherRow(c.row, c.column), c.mother);
  }
  // contmadres counts with the same rule.
  EXPECT_EQ(contmadres({{1, 2, 5}, {1, 2, 2000}, {1, 2}, {1, 2, 1999, 3}}), 2);
}

TEST(TableChecks, MotherOrderFlagsEveryMotherAfterAFather) {
  MotherOrder order;
  const std::vector<bool> mothers = {true, true, false, true, false, true};
  std::vector<bool> inOrder;
  for (bool mother : mothers) inOrder.push_back(order.inOrder(mother));
  EXPECT_EQ(inOrder, (std::vector<bool>{true, true, true, false, true, false}));
}

}  // namespace
