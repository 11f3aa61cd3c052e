#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

struct Outputs {
  int status = -1;
  std::string console;
  std::vector<std::string> reports;
};

// One run of the program on the tables with PARENTAGE_THREADS set to `threads`, or unset when
// null.
Outputs runWith(const CohortText& tables, int radius, const char* threads) {
  ScopedTempDir dir;
  writeFile(dir.path() / "parents.PAR", tables.parents);
  writeFile(dir.path() / "sons.PRO", tables.sons);
  const Run run = runBinary(dir.path(), std::to_string(radius) + "\n", [threads] {
    const int set = threads == nullptr ? unsetenv("PARENTAGE_THREADS")
                                       : setenv("PARENTAGE_THREADS", threads, 1);
    return set == 0 ? 0 : 126;
  });
  Outputs out{run.status, run.console, {}};
  for (const char* name : {"Parent.out", "Fam.out", "Famgenotypes.out"}) {
    out.reports.push_back(readFile(dir.path() / name));
  }
  return out;
}

// The reports are the same bytes whatever the thread count, the default and ignored settings
// included.
TEST(ThreadCount, SameReportsForEveryThreadCount) {
  struct Cohort {
    unsigned seed;
    int mothers;
    int fathers;
    int offspring;
    int loci;
    int radius;
  };
  const std::vector<Cohort> cohorts = {
      {21, 150, 150, 3000, 6, 4}, {22, 60, 300, 1500, 10, 8}, {23, 200, 200, 4000, 12, 2}};
  for (const Cohort& c : cohorts) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    const CohortText tables = cohortText(c.seed, c.mothers, c.fathers, c.offspring, c.loci);
    const Outputs one = runWith(tables, c.radius, "1");
    ASSERT_EQ(one.status, 0) << one.console;
    // Trios for several blocks of a thousand, or the comparison proves little.
    ASSERT_GT(std::count(one.reports[1].begin(), one.reports[1].end(), '\n'), 2500);
    for (const char* threads : {"2", "7", static_cast<const char*>(nullptr), "zero"}) {
      SCOPED_TRACE(threads == nullptr ? "unset" : threads);
      const Outputs other = runWith(tables, c.radius, threads);
      EXPECT_EQ(other.status, one.status);
      EXPECT_EQ(other.console, one.console);
      for (std::size_t r = 0; r < one.reports.size(); ++r) {
        EXPECT_TRUE(other.reports[r] == one.reports[r]) << "report " << r << " differs";
      }
    }
  }
}

}  // namespace
