// Golden runs of the real binary: each folder under fixtures/ holds the inputs, the bytes fed to
// standard input and everything the run must show and leave behind.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace support;

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, MatchesGoldenFiles) {
  const fs::path fixture = FIXTURES / GetParam();
  ASSERT_TRUE(fs::is_directory(fixture)) << fixture;
  ScopedTempDir dir;
  copyInputs(fixture, dir.path());
  writeOldReports(dir.path());

  const support::Run run = runBinary(dir.path(), readFile(fixture / "stdin"));

  EXPECT_EQ(run.console, readFile(fixture / "stdout"));
  EXPECT_EQ(std::to_string(run.status) + "\n", readFile(fixture / "status"));
  for (const std::string& report : REPORTS) {
    SCOPED_TRACE(report);
    const std::string expected =
        fs::exists(fixture / report) ? readFile(fixture / report) : oldReport(report);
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
    "largest-identifier",
    "extreme-alleles",
    "longer-later-sons-row",
    // Stops before any report is touched.
    "missing-parents",
    "missing-sons",
    "missing-both",
    "parents-is-a-directory",
    "sons-is-a-directory",
    "zero-token",
    "text-token",
    "text-token-and-missing-sons",
    "number-that-would-wrap",
    "empty-parents",
    "empty-sons",
    "both-empty",
    "odd-first-sons-row",
    "short-later-sons-row",
    "short-parents-row",
    "wider-first-parents-row",
    "invalid-identifier",
    "negative-identifier",
    "mother-after-father",
    "mother-decided-by-last-column",
    "empty-parents-and-odd-sons-row",
    "empty-sons-and-short-parents-row",
    "odd-sons-row-and-invalid-identifier",
    "short-sons-and-parents-rows",
    "invalid-identifier-and-mother-after-father",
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

// A way of making a report unwritable, and what must still hold after the run.
struct Blocker {
  std::string label;
  std::function<void(const fs::path& report)> block;
  std::function<void(const fs::path& report)> expectStillBlocked;
};

// A report that is an input table under another name: writing it would destroy the table.
Blocker linkToInput(const std::string& input, bool hard) {
  return {
      std::string(hard ? "a hard link to " : "a symbolic link to ") + input,
      [input, hard](const fs::path& report) {
        if (hard) {
          fs::create_hard_link(report.parent_path() / input, report);
        } else {
          fs::create_symlink(input, report);
        }
      },
      [input, hard](const fs::path& report) {
        EXPECT_TRUE(hard ? fs::is_regular_file(fs::symlink_status(report)) : fs::is_symlink(report))
            << report;
        EXPECT_TRUE(fs::equivalent(report, report.parent_path() / input)) << report;
        EXPECT_EQ(readFile(report.parent_path() / input), readFile(CLEAN / input));
      }};
}

const std::vector<Blocker>& blockers() {
  static const std::vector<Blocker> list = {
      {"a directory", [](const fs::path& report) { fs::create_directory(report); },
       [](const fs::path& report) {
         EXPECT_TRUE(fs::is_directory(fs::symlink_status(report))) << report;
       }},
      {"a link to /dev/full",
       [](const fs::path& report) { fs::create_symlink("/dev/full", report); },
       [](const fs::path& report) {
         ASSERT_TRUE(fs::is_symlink(report)) << report;
         EXPECT_EQ(fs::read_symlink(report), "/dev/full");
       }},
      linkToInput("parents.PAR", false),
      linkToInput("sons.PRO", false),
      linkToInput("parents.PAR", true),
      linkToInput("sons.PRO", true),
  };
  return list;
}

// Runs the clean tables with the reports in `blocked` made unwritable and the others holding
// old bytes.
support::Run runBlocked(const ScopedTempDir& dir, const std::vector<std::string>& blocked,
                        const Blocker& blocker) {
  copyInputs(CLEAN, dir.path());
  for (const std::string& report : REPORTS) {
    if (std::find(blocked.begin(), blocked.end(), report) != blocked.end()) {
      blocker.block(dir.path() / report);
    } else {
      writeFile(dir.path() / report, oldReport(report));
    }
  }
  return runBinary(dir.path(), "2\n");
}

TEST(EndToEndWriteFailure, StopsAtTheFirstReportThatCannotBeWritten) {
  for (const Blocker& blocker : blockers()) {
    for (std::size_t failing = 0; failing < REPORTS.size(); ++failing) {
      const std::string& name = REPORTS[failing];
      SCOPED_TRACE(name + " is " + blocker.label);
      ScopedTempDir dir;
      const support::Run run = runBlocked(dir, {name}, blocker);

      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console, PROMPT + ("can not write " + name + " output file\n"));
      for (std::size_t i = 0; i < REPORTS.size(); ++i) {
        SCOPED_TRACE(REPORTS[i]);
        const fs::path path = dir.path() / REPORTS[i];
        if (i < failing) {
          EXPECT_EQ(readFile(path), readFile(CLEAN / REPORTS[i]));
        } else if (i == failing) {
          blocker.expectStillBlocked(path);
        } else {
          EXPECT_EQ(readFile(path), oldReport(REPORTS[i]));
        }
      }
    }
  }
}

// `ulimit -f` below the size of Famgenotypes.out: the report is cut short, and the run says so as
// for a full disk instead of being ended by SIGXFSZ without a word.
TEST(EndToEndWriteFailure, AFileSizeLimitStopsWithTheFullDiskMessage) {
  ScopedTempDir dir;
  copyInputs(CLEAN, dir.path());
  const auto bytes = [](const std::string& report) { return fs::file_size(CLEAN / report); };
  ASSERT_GT(bytes("Famgenotypes.out"), bytes("Parent.out"));
  ASSERT_GT(bytes("Famgenotypes.out"), bytes("Fam.out"));
  const support::Run run =
      runBinary(dir.path(), "2\n", support::fileSizeLimit(bytes("Famgenotypes.out") - 1));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, PROMPT + "can not write Famgenotypes.out output file\n");
  EXPECT_EQ(readFile(dir.path() / "Parent.out"), readFile(CLEAN / "Parent.out"));
  EXPECT_EQ(readFile(dir.path() / "Fam.out"), readFile(CLEAN / "Fam.out"));
}

TEST(EndToEndWriteFailure, BothFamilyReportsUnwritableNamesFamOut) {
  for (const Blocker& blocker : blockers()) {
    SCOPED_TRACE("both are " + blocker.label);
    ScopedTempDir dir;
    const support::Run run = runBlocked(dir, {"Fam.out", "Famgenotypes.out"}, blocker);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, PROMPT + "can not write Fam.out output file\n");
    EXPECT_EQ(readFile(dir.path() / "Parent.out"), readFile(CLEAN / "Parent.out"));
    blocker.expectStillBlocked(dir.path() / "Fam.out");
    blocker.expectStillBlocked(dir.path() / "Famgenotypes.out");
  }
}

// Only the input tables are protected: a report linked to any other file is written through it.
TEST(EndToEndWriteFailure, ReportLinkedElsewhereIsWrittenThroughTheLink) {
  ScopedTempDir dir;
  copyInputs(CLEAN, dir.path());
  writeFile(dir.path() / "elsewhere", "old bytes\n");
  fs::create_symlink("elsewhere", dir.path() / "Parent.out");
  fs::create_hard_link(dir.path() / "elsewhere", dir.path() / "Fam.out");

  const support::Run run = runBinary(dir.path(), "2\n");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, PROMPT + "\nDONE\n");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "Parent.out"));
  // Both reports went into the one file, Fam.out last.
  EXPECT_EQ(readFile(dir.path() / "elsewhere"), readFile(CLEAN / "Fam.out"));
  EXPECT_EQ(readFile(dir.path() / "Famgenotypes.out"), readFile(CLEAN / "Famgenotypes.out"));
}

// The reports are the product, so a console that cannot be written does not stop the run; the
// exit status tells the caller. With descriptor 1 closed, a file opened later could take it and
// receive the console text: the reports must still be exactly the clean ones.
TEST(EndToEndConsoleFailure, ReportsAreWrittenAndTheStatusIsOne) {
  struct ConsoleCase {
    const char* label;
    Command command;
  };
  const std::vector<ConsoleCase> cases = {
      {"standard output is /dev/full", {.input = "2\n", .stdoutPath = "/dev/full"}},
      {"standard output is closed", {.input = "2\n", .closeStdout = true}},
  };
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    copyInputs(CLEAN, dir.path());
    const support::Run run = execute(dir.path(), c.command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "");
    for (const std::string& report : REPORTS) {
      EXPECT_EQ(readFile(dir.path() / report), readFile(CLEAN / report)) << report;
    }
  }
}

}  // namespace
