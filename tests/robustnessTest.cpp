// Environment faults and inputs too large for a fixture, run through the real binary: every stop
// must leave earlier reports as they were, every complete run must replace all three.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/data.h"
#include "support.h"

namespace {

using namespace support;
namespace fs = std::filesystem;

const std::string DONE = "\nDONE\n";
const std::string NO_PARENTS = "can not find parents.PAR input file\n";
const std::string NO_SONS = "can not find sons.PRO input file\n";

constexpr uid_t NOBODY = 65534;

// The text with `from` replaced by `to` once; a typo in `from` must fail loudly rather than leave
// the table clean.
std::string edit(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no '" + from + "' to replace");
  return text.substr(0, at) + to + text.substr(at + from.size());
}

void expectReportsUnchanged(const fs::path& dir) {
  for (const std::string& report : REPORTS) {
    EXPECT_EQ(readFile(dir / report), oldReport(report)) << report;
  }
}

// A run on edited clean tables that must read as the clean ones: it completes with their reports.
void expectReadsAsClean(const std::string& parents, const std::string& sons) {
  ScopedTempDir dir;
  writeFile(dir.path() / "parents.PAR", parents);
  writeFile(dir.path() / "sons.PRO", sons);
  writeOldReports(dir.path());
  const support::Run run = runBinary(dir.path(), "2\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, PROMPT + DONE);
  for (const std::string& report : REPORTS) {
    EXPECT_EQ(readFile(dir.path() / report), readFile(CLEAN / report)) << report;
  }
}

// Tens of megabytes in one line: ignored extra columns behind a later sons row.
TEST(RobustnessTest, VeryLongLineCompletes) {
  std::string extras;
  extras.reserve(5'000'000 * 6);
  for (int i = 0; i < 5'000'000; ++i) extras += " 12345";
  expectReadsAsClean(
      readFile(CLEAN / "parents.PAR"),
      edit(readFile(CLEAN / "sons.PRO"), "154 156 212 216", "154 156 212 216" + extras));
}

TEST(RobustnessTest, MillionBlankLinesBetweenRowsComplete) {
  std::string blanks;
  for (int i = 0; i < 500'000; ++i) blanks += "\n \t \n";
  expectReadsAsClean(edit(readFile(CLEAN / "parents.PAR"), "\n154 156", blanks + "\n154 156"),
                     edit(readFile(CLEAN / "sons.PRO"), "\n154", blanks + "\n154"));
}

// The file opens, then every read fails: the reader must stop, not loop or take it as empty.
TEST(RobustnessTest, ParentsThatCannotBeReadAfterOpening) {
  const int probe = open("/proc/self/mem", O_RDONLY);
  if (probe < 0) GTEST_SKIP() << "/proc/self/mem cannot be opened here: errno " << errno;
  char byte = 0;
  const ssize_t got = read(probe, &byte, 1);
  close(probe);
  if (got >= 0) GTEST_SKIP() << "/proc/self/mem reads at offset 0 on this kernel";

  ScopedTempDir dir;
  fs::create_symlink("/proc/self/mem", dir.path() / "parents.PAR");
  fs::copy_file(CLEAN / "sons.PRO", dir.path() / "sons.PRO");
  writeOldReports(dir.path());
  const support::Run run = runBinary(dir.path(), "2\n");
  if (run.console == PROMPT + NO_PARENTS) {
    GTEST_SKIP() << "the binary cannot open /proc/self/mem through the link";
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, PROMPT + std::string(READ_PROBLEM));
  expectReportsUnchanged(dir.path());
}

// A run that outgrows its memory says so and stops with status 1 instead of aborting.
TEST(RobustnessTest, ExhaustedMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit below allows";
#else
  ScopedTempDir dir;
  // Parents missing at the only locus match every son, so each of 2,000 sons has 600 x 600
  // families: hundreds of millions of trios, far beyond the limit even at a few bytes each.
  std::string parents;
  for (int i = 1; i <= 600; ++i) parents += "-99 -99 " + std::to_string(i) + "\n";
  for (int i = 0; i < 600; ++i) parents += "-99 -99 " + std::to_string(2000 + i) + "\n";
  std::string sons;
  for (int i = 0; i < 2000; ++i) sons += "100 102\n";
  writeFile(dir.path() / "parents.PAR", parents);
  writeFile(dir.path() / "sons.PRO", sons);
  writeFile(dir.path() / "Fam.out", "old Fam.out\n");

  const support::Run run = runBinary(dir.path(), "2\n", [] {
    const rlimit limit{512u << 20, 512u << 20};
    return setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 126;
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, PROMPT + "OUT OF MEMORY\n");
  EXPECT_EQ(readFile(dir.path() / "Fam.out"), "old Fam.out\n");
#endif
}

// Permission cases need a user that file modes apply to. As root, the binary runs as nobody.
class UnprivilegedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runAsRoot = geteuid() == 0;
    const support::Run probe = run("");
    if (probe.status == 126) GTEST_SKIP() << "cannot switch to uid/gid " << NOBODY;
    if (probe.status == 127) {
      GTEST_SKIP() << "user " << NOBODY << " cannot execute " << PARENTAGE_BINARY;
    }
    ASSERT_EQ(probe.console, PROMPT + NO_PARENTS) << "probe run as the unprivileged user";
  }

  const fs::path& dir() const { return tempDir.path(); }

  // Hands a file or folder to the user the binary runs as.
  void own(const fs::path& path) const {
    if (runAsRoot && lchown(path.c_str(), NOBODY, NOBODY) != 0) {
      throw std::runtime_error("chown failed: " + path.string());
    }
  }

  void writeOwned(const std::string& name, const std::string& content) const {
    writeFile(dir() / name, content);
    own(dir() / name);
  }

  void writeOldOwnedReports() const {
    for (const std::string& report : REPORTS) writeOwned(report, oldReport(report));
  }

  // runBinary, as nobody when this process is root. 126: could not drop privileges.
  support::Run run(const std::string& input) const {
    own(dir());
    const bool asRoot = runAsRoot;
    return runBinary(dir(), input, [asRoot] {
      if (!asRoot) return 0;
      return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0 ? 0 : 126;
    });
  }

 private:
  ScopedTempDir tempDir;
  bool runAsRoot = false;
};

enum class After { UNCHANGED, CLEAN, REWRITTEN, GONE };

struct PermissionCase {
  const char* label;
  std::function<void(const fs::path&)> prepare;  // after the clean tables
  std::string expected;
  int status;
  std::array<After, 3> reports;
};

TEST_F(UnprivilegedTest, FileModesDecideWhatIsReadAndWritten) {
  constexpr std::array<After, 3> UNCHANGED = {After::UNCHANGED, After::UNCHANGED, After::UNCHANGED};
  const auto mode = [](const fs::path& path, mode_t bits) {
    if (chmod(path.c_str(), bits) != 0) throw std::runtime_error("chmod " + path.string());
  };
  const std::vector<PermissionCase> cases = {
      {"write-protected inputs are read",
       [&](const fs::path& d) {
         mode(d / "parents.PAR", 0444);
         mode(d / "sons.PRO", 0444);
       },
       DONE,
       0,
       {After::CLEAN, After::CLEAN, After::CLEAN}},
      {"unreadable parents", [&](const fs::path& d) { mode(d / "parents.PAR", 0); }, NO_PARENTS, 1,
       UNCHANGED},
      {"unreadable sons", [&](const fs::path& d) { mode(d / "sons.PRO", 0); }, NO_SONS, 1,
       UNCHANGED},
      {"read-only directory without reports",
       [&](const fs::path& d) {
         for (const std::string& report : REPORTS) fs::remove(d / report);
         mode(d, 0555);
       },
       "can not write Parent.out output file\n",
       1,
       {After::GONE, After::GONE, After::GONE}},
      {"read-only directory with write-protected reports",
       [&](const fs::path& d) {
         for (const std::string& report : REPORTS) mode(d / report, 0444);
         mode(d, 0555);
       },
       "can not write Parent.out output file\n", 1, UNCHANGED},
      {"write-protected Fam.out",
       [&](const fs::path& d) { mode(d / "Fam.out", 0444); },
       "can not write Fam.out output file\n",
       1,
       {After::CLEAN, After::UNCHANGED, After::UNCHANGED}},
      {"write-protected Famgenotypes.out",
       [&](const fs::path& d) { mode(d / "Famgenotypes.out", 0444); },
       "can not write Famgenotypes.out output file\n",
       1,
       {After::CLEAN, After::REWRITTEN, After::UNCHANGED}},
  };
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.label);
    mode(dir(), 0700);
    for (const auto& entry : fs::directory_iterator(dir())) fs::remove_all(entry.path());
    writeOwned("parents.PAR", readFile(CLEAN / "parents.PAR"));
    writeOwned("sons.PRO", readFile(CLEAN / "sons.PRO"));
    writeOldOwnedReports();
    c.prepare(dir());

    const support::Run result = run("2\n");

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, PROMPT + c.expected);
    for (std::size_t i = 0; i < REPORTS.size(); ++i) {
      const fs::path path = dir() / REPORTS[i];
      switch (c.reports[i]) {
        case After::GONE:
          EXPECT_FALSE(fs::exists(path)) << REPORTS[i];
          break;
        case After::UNCHANGED:
          EXPECT_EQ(readFile(path), oldReport(REPORTS[i])) << REPORTS[i];
          break;
        case After::CLEAN:
          EXPECT_EQ(readFile(path), readFile(CLEAN / REPORTS[i])) << REPORTS[i];
          break;
        case After::REWRITTEN:
          EXPECT_NE(readFile(path), oldReport(REPORTS[i])) << REPORTS[i];
          break;
      }
    }
  }
}

}  // namespace
