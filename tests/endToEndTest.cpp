// Golden runs of the real binary: each folder under fixtures/ holds the inputs, the bytes fed to
// standard input and everything the run must show and leave behind.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace support;

const fs::path FIXTURES = PARENTAGE_FIXTURES;
constexpr char PROMPT[] = "Input the radius value (0, 2, 4, 6,8 ...): ";
const std::vector<std::string> REPORTS = {"Parent.out", "Fam.out", "Famgenotypes.out"};
const std::vector<std::string> INPUTS = {"parents.PAR", "sons.PRO"};

std::string oldBytes(const std::string& report) { return "old " + report + "\n"; }

// Copies the inputs that the fixture has into `dir`; an absent input stays absent.
void copyInputs(const fs::path& fixture, const fs::path& dir) {
  for (const std::string& input : INPUTS) {
    if (fs::exists(fixture / input)) fs::copy_file(fixture / input, dir / input);
  }
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, MatchesGoldenFiles) {
  const fs::path fixture = FIXTURES / GetParam();
  ASSERT_TRUE(fs::is_directory(fixture)) << fixture;
  ScopedTempDir dir;
  copyInputs(fixture, dir.path());
  for (const std::string& report : REPORTS) writeFile(dir.path() / report, oldBytes(report));

  const support::Run run = runBinary(dir.path(), readFile(fixture / "stdin"));

  EXPECT_EQ(run.console, readFile(fixture / "stdout"));
  EXPECT_EQ(std::to_string(run.status) + "\n", readFile(fixture / "status"));
  for (const std::string& report : REPORTS) {
    SCOPED_TRACE(report);
    const std::string expected =
        fs::exists(fixture / report) ? readFile(fixture / report) : oldBytes(report);
    EXPECT_EQ(readFile(dir.path() / report), expected);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "ErrLog.txt"));
}

// clang-format off
const std::vector<std::string> CASES = {
    // Successful runs.
    "complete-radius-2",
    "complete-radius-0",
    "complete-radius-negative",
    "radius-letters",
    "radius-empty-input",
    "radius-trailing-text",
    "radius-plus-sign",
    "radius-out-of-range",
    "missing-values-invalid-alleles-crlf",
    // Stops before any report is touched.
    "missing-parents",
    "missing-sons",
    "missing-both",
    "zero-token",
    "text-token",
    "text-token-and-missing-sons",
    "empty-parents",
    "empty-sons",
    "odd-first-sons-row",
    "short-later-sons-row",
    "short-parents-row",
    "invalid-identifier",
    "mother-after-father",
    "empty-sons-and-short-parents-row",
    "odd-sons-row-and-invalid-identifier",
    "short-parents-row-invalid-identifier-and-mother-after-father",
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fixtures, EndToEnd, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// A folder left out of the list would never run.
TEST(EndToEndFixtures, EveryFolderIsListed) {
  for (const fs::directory_entry& entry : fs::directory_iterator(FIXTURES)) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(std::find(CASES.begin(), CASES.end(), name), CASES.end()) << name;
  }
}

// How a report is made unwritable.
enum class Blocker { DIRECTORY, FULL_DEVICE };

void block(const fs::path& path, Blocker blocker) {
  if (blocker == Blocker::DIRECTORY) {
    fs::create_directory(path);
  } else {
    fs::create_symlink("/dev/full", path);
  }
}

void expectStillBlocked(const fs::path& path, Blocker blocker) {
  if (blocker == Blocker::DIRECTORY) {
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(path))) << path;
  } else {
    ASSERT_TRUE(fs::is_symlink(path)) << path;
    EXPECT_EQ(fs::read_symlink(path), "/dev/full");
  }
}

// Runs the complete example with the reports in `blocked` made unwritable and the others holding
// old bytes.
support::Run runBlocked(const ScopedTempDir& dir, const std::vector<std::string>& blocked,
                        Blocker blocker) {
  copyInputs(FIXTURES / "complete-radius-2", dir.path());
  for (const std::string& report : REPORTS) {
    if (std::find(blocked.begin(), blocked.end(), report) != blocked.end()) {
      block(dir.path() / report, blocker);
    } else {
      writeFile(dir.path() / report, oldBytes(report));
    }
  }
  return runBinary(dir.path(), "2\n");
}

TEST(EndToEndWriteFailure, StopsAtTheFirstReportThatCannotBeWritten) {
  const fs::path golden = FIXTURES / "complete-radius-2";
  for (Blocker blocker : {Blocker::DIRECTORY, Blocker::FULL_DEVICE}) {
    for (std::size_t failing = 0; failing < REPORTS.size(); ++failing) {
      const std::string& name = REPORTS[failing];
      SCOPED_TRACE(name + (blocker == Blocker::DIRECTORY ? " is a directory" : " is /dev/full"));
      ScopedTempDir dir;
      const support::Run run = runBlocked(dir, {name}, blocker);

      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console, PROMPT + ("can not write " + name + " output file\n"));
      for (std::size_t i = 0; i < REPORTS.size(); ++i) {
        SCOPED_TRACE(REPORTS[i]);
        const fs::path path = dir.path() / REPORTS[i];
        if (i < failing) {
          EXPECT_EQ(readFile(path), readFile(golden / REPORTS[i]));
        } else if (i == failing) {
          expectStillBlocked(path, blocker);
        } else {
          EXPECT_EQ(readFile(path), oldBytes(REPORTS[i]));
        }
      }
    }
  }
}

TEST(EndToEndWriteFailure, BothFamilyReportsUnwritableNamesFamOut) {
  for (Blocker blocker : {Blocker::DIRECTORY, Blocker::FULL_DEVICE}) {
    SCOPED_TRACE(blocker == Blocker::DIRECTORY ? "directories" : "/dev/full");
    ScopedTempDir dir;
    const support::Run run = runBlocked(dir, {"Fam.out", "Famgenotypes.out"}, blocker);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, std::string(PROMPT) + "can not write Fam.out output file\n");
    EXPECT_EQ(readFile(dir.path() / "Parent.out"),
              readFile(FIXTURES / "complete-radius-2" / "Parent.out"));
    expectStillBlocked(dir.path() / "Fam.out", blocker);
    expectStillBlocked(dir.path() / "Famgenotypes.out", blocker);
  }
}

}  // namespace
