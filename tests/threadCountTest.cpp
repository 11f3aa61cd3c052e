#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "simulate/cohortText.h"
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

namespace {

// Under an address-space limit of 1 GB, as clusters cap a job, a small run on many threads
// fits: each thread's heap used to reserve 64 MiB, so 64 threads asked for 4 GiB.
TEST(ThreadCount, ManyThreadsFitAnAddressSpaceLimitOfAGigabyte) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit below allows";
#else
  ScopedTempDir dir;
  const CohortText tables = cohortText(3, 100, 100, 20000, 10);
  writeFile("parents.PAR", tables.parents);
  writeFile("sons.PRO", tables.sons);
  writeFile("truth.tsv", tables.truth);
  const auto limited = [] {
    const rlimit limit{1000000u * 1024, 1000000u * 1024};
    return setenv("PARENTAGE_THREADS", "64", 1) == 0 && setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 126;
  };
  const support::Run program = runBinary(dir.path(), "2\n", limited);
  EXPECT_EQ(program.status, 0);
  EXPECT_EQ(program.console, PROMPT + "\nDONE\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"best", "--radius", "2", "--calibrate", "2000"},
        {"score", "--truth", "truth.tsv"},
        {"sweep", "--radii", "0,2"}}) {
    SCOPED_TRACE(args.front());
    const ToolRun run = runTools(dir.path(), args, limited);
    EXPECT_EQ(run.status, 0) << run.err;
  }
#endif
}

}  // namespace
