// The scan of a table for `check`, split over threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tools/check/tableScan.h"

namespace {

// A table of several blocks, with findings in each and a comment line, a blank line and a last
// line without its line feed: every thread count must give the one-thread scan exactly.
TEST(TableScan, GivesTheSameRowsAndFindingsOnEveryThreadCount) {
  std::string text;
  for (int k = 0; k < 120000; ++k) {
    if (k % 9999 == 0) {
      text += "150 NA 210 -9\n";
    } else if (k % 7777 == 0) {
      text += "# a note\n\n";
    } else {
      text += "150 154 210 " + std::to_string(200 + k % 50) + "\n";
    }
  }
  text += "150 154 1.5 214";
  const ScannedTable one = scanTable(text, "sons.PRO", 1);
  ASSERT_GT(one.findings.size(), 10u);
  for (const unsigned threads : {2u, 5u, 16u}) {
    SCOPED_TRACE(threads);
    const ScannedTable many = scanTable(text, "sons.PRO", threads);
    EXPECT_EQ(many.dataLines, one.dataLines);
    ASSERT_EQ(many.rows.size(), one.rows.size());
    for (std::size_t r = 0; r < one.rows.size(); ++r) {
      EXPECT_EQ(many.rows[r].line, one.rows[r].line);
      EXPECT_TRUE(std::ranges::equal(many.rows[r].values, one.rows[r].values));
      EXPECT_TRUE(std::ranges::equal(many.rows[r].columns, one.rows[r].columns));
    }
    ASSERT_EQ(many.findings.size(), one.findings.size());
    for (std::size_t f = 0; f < one.findings.size(); ++f) {
      EXPECT_EQ(formatFinding(many.findings[f]), formatFinding(one.findings[f]));
    }
  }
  const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
  EXPECT_EQ(formatFinding(one.findings.back()),
            "sons.PRO:" + std::to_string(lines) +
                ":10: warning: a decimal number: parentage reads \"1.5\" as 1 and ignores the "
                "rest; write whole numbers");
}

}  // namespace
