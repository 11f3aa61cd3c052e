// Bad inputs and environment faults, run through the real binary: every stop must leave earlier
// reports as they were, every complete run must replace all three.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support.h"

namespace {

using namespace support;
namespace fs = std::filesystem;

const std::string PROMPT = "Input the radius value (0, 2, 4, 6,8 ...): ";
const std::string READ_PROBLEM_TEXT =
    "There was a problem reading the input file. Check it is a plain text file and there are "
    "number instead of text inside.";
const std::string DONE = "\nDONE\n";

const std::array<std::string, 3> REPORTS = {"Parent.out", "Fam.out", "Famgenotypes.out"};

// Three mothers, then three fathers; every offspring but the last finds parents at radius 2.
const std::string PARENTS =
    "#mothers (identifiers below 2000), then fathers\n"
    "150 154 210 214 101\n"
    "150 150 212 216 102\n"
    "158 160 -99 -99 103\n"
    "154 156 210 212 2001\n"
    "146 150 214 218 2002\n"
    "160 164 220 224 2003\n";
const std::string SONS =
    "#two loci\n"
    "150 154 210 214\n"
    "154 156 212 216\n"
    "170 172 230 232\n";
const std::string BOM = "\xEF\xBB\xBF";
const std::string NUL(1, '\0');

constexpr uid_t NOBODY = 65534;

std::string oldContent(const std::string& report) { return "old " + report + "\n"; }

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The text with `from` replaced by `to` once; the fixtures below are small edits of the clean
// tables, so a typo in `from` must fail loudly rather than leave the table clean.
std::string edit(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no '" + from + "' to replace");
  return text.substr(0, at) + to + text.substr(at + from.size());
}

struct Input {
  enum Kind { ABSENT, DIRECTORY, BYTES };
  Kind kind = BYTES;
  std::string bytes;
};

Input bytes(std::string content) { return {Input::BYTES, std::move(content)}; }
const Input ABSENT_INPUT{Input::ABSENT, ""};
const Input DIRECTORY_INPUT{Input::DIRECTORY, ""};

void place(const fs::path& path, const Input& input) {
  switch (input.kind) {
    case Input::ABSENT:
      break;
    case Input::DIRECTORY:
      fs::create_directory(path);
      break;
    case Input::BYTES:
      writeFile(path, input.bytes);
      break;
  }
}

void writeOldReports(const fs::path& dir) {
  for (const std::string& report : REPORTS) writeFile(dir / report, oldContent(report));
}

void expectReportsUnchanged(const fs::path& dir) {
  for (const std::string& report : REPORTS) {
    EXPECT_EQ(readFile(dir / report), oldContent(report)) << report;
  }
}

std::map<std::string, std::string> reportsIn(const fs::path& dir) {
  std::map<std::string, std::string> reports;
  for (const std::string& report : REPORTS) reports[report] = readFile(dir / report);
  return reports;
}

// The reports of a run on the clean tables at radius 2, the reference for inputs that must read
// the same as them.
const std::map<std::string, std::string>& cleanReports() {
  static const std::map<std::string, std::string> reports = [] {
    ScopedTempDir dir;
    writeFile(dir.path() / "parents.PAR", PARENTS);
    writeFile(dir.path() / "sons.PRO", SONS);
    const support::Run run = runBinary(dir.path(), "2\n");
    if (run.status != 0 || run.console != PROMPT + DONE) {
      throw std::runtime_error("the clean tables did not complete: " + run.console);
    }
    return reportsIn(dir.path());
  }();
  return reports;
}

struct Case {
  const char* label;
  Input parents;
  Input sons;
  std::string stdinText;
  std::string expected;  // console after the prompt
  int status;
  bool readsAsClean = false;  // a complete run must give the clean tables' reports
  std::string report = {};    // when set, this report must contain `fragment`
  std::string fragment = {};
};

void expectCase(const Case& c) {
  SCOPED_TRACE(c.label);
  ScopedTempDir dir;
  place(dir.path() / "parents.PAR", c.parents);
  place(dir.path() / "sons.PRO", c.sons);
  writeOldReports(dir.path());

  const support::Run run = runBinary(dir.path(), c.stdinText);

  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.console, PROMPT + c.expected);
  if (c.status != 0) {
    expectReportsUnchanged(dir.path());
    return;
  }
  ASSERT_TRUE(run.console.ends_with(DONE));
  const std::map<std::string, std::string> reports = reportsIn(dir.path());
  for (const std::string& report : REPORTS) {
    EXPECT_NE(reports.at(report), oldContent(report)) << report << " was not rewritten";
    EXPECT_FALSE(reports.at(report).empty()) << report;
  }
  if (c.readsAsClean) {
    EXPECT_EQ(reports, cleanReports());
  }
  if (!c.report.empty()) {
    EXPECT_NE(reports.at(c.report).find(c.fragment), std::string::npos)
        << c.report << " lacks '" << c.fragment << "':\n"
        << reports.at(c.report);
  }
}

const std::string NO_PARENTS = "can not find parents.PAR input file\n";
const std::string NO_SONS = "can not find sons.PRO input file\n";
const std::string EMPTY_PARENTS = "EMPTY PARENTS FILE\n";
const std::string EMPTY_SONS = "EMPTY SONS FILE\n";
const std::string SONS_COLUMNS = "WRONG NUMBER OF COLUMNS IN SONS FILE\n";
const std::string PARENTS_COLUMNS = "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n";
const std::string INVALID_ID = "INVALID IDENTIFIER IN PARENTS FILE\n";
const std::string MOTHERS_FIRST = "MOTHERS MUST BE LISTED BEFORE FATHERS IN PARENTS FILE\n";

TEST(RobustnessTest, BadInputsStopBeforeAnyReportAndGoodOnesComplete) {
  const Input parents = bytes(PARENTS);
  const Input sons = bytes(SONS);
  const std::vector<Case> cases = {
      {"clean tables", parents, sons, "2\n", DONE, 0, true},

      // Opening.
      {"absent parents", ABSENT_INPUT, sons, "2\n", NO_PARENTS, 1},
      {"absent sons", parents, ABSENT_INPUT, "2\n", NO_SONS, 1},
      {"both absent: parents first", ABSENT_INPUT, ABSENT_INPUT, "2\n", NO_PARENTS, 1},
      {"parents is a directory", DIRECTORY_INPUT, sons, "2\n", NO_PARENTS, 1},
      {"sons is a directory", parents, DIRECTORY_INPUT, "2\n", NO_SONS, 1},

      // Tokens.
      {"zero allele in parents", bytes(edit(PARENTS, "150 150", "150 0")), sons, "2\n",
       READ_PROBLEM_TEXT, 1},
      {"signed zeros in sons", parents, bytes(edit(SONS, "154 156", "154 -00")), "2\n",
       READ_PROBLEM_TEXT, 1},
      {"text in sons", parents, bytes(edit(SONS, "170", "abc")), "2\n", READ_PROBLEM_TEXT, 1},
      {"parents bad token is reported before absent sons", bytes(edit(PARENTS, "101", "x101")),
       ABSENT_INPUT, "2\n", READ_PROBLEM_TEXT, 1},
      {"2147483648", parents, bytes(edit(SONS, "170", "2147483648")), "2\n", READ_PROBLEM_TEXT, 1},
      {"-2147483649", bytes(edit(PARENTS, "160 164", "160 -2147483649")), sons, "2\n",
       READ_PROBLEM_TEXT, 1},
      {"99999999999", parents, bytes(edit(SONS, "232", "99999999999")), "2\n", READ_PROBLEM_TEXT,
       1},
      // 2^32 + 1 would read as 1 if the number wrapped.
      {"4294967297", parents, bytes(edit(SONS, "172", "4294967297")), "2\n", READ_PROBLEM_TEXT, 1},
      {"2147483647 as an allele", parents, bytes(edit(SONS, "170", "2147483647")), "2\n", DONE, 0,
       true},
      {"-2147483648 as an allele", parents, bytes(edit(SONS, "172", "-2147483648")), "2\n", DONE, 0,
       true},
      {"2147483647 as an identifier", bytes(edit(PARENTS, "2001", "2147483647")), sons, "2\n", DONE,
       0, false, "Parent.out", "1\t\t101(I-TOTAL MATCH)\t\t2147483647(S-TOTAL MATCH)\n"},
      {"NUL starting a token", bytes(edit(PARENTS, "158", NUL + "158")), sons, "2\n",
       READ_PROBLEM_TEXT, 1},
      {"NUL inside a token after digits", parents,
       bytes(edit(SONS, "154 156", "154" + NUL + "7 156")), "2\n", DONE, 0, true},

      // Line structure.
      {"byte-order mark before data", parents, bytes(BOM + "150 154 210 214\n154 156 212 216\n"),
       "2\n", READ_PROBLEM_TEXT, 1},
      {"byte-order mark before the comment marker", bytes(BOM + PARENTS), bytes(BOM + SONS), "2\n",
       DONE, 0, true},
      {"CRLF data lines", bytes(crlf(PARENTS)), bytes(crlf(SONS)), "2\n", DONE, 0, true},
      {"CRLF blank line", parents, bytes(edit(crlf(SONS), "\r\n154", "\r\n\r\n154")), "2\n",
       READ_PROBLEM_TEXT, 1},
      {"blank before the carriage return", bytes(edit(crlf(PARENTS), "101\r", "101 \r")), sons,
       "2\n", READ_PROBLEM_TEXT, 1},

      // Empty tables.
      {"empty parents", bytes(""), sons, "2\n", EMPTY_PARENTS, 1},
      {"parents of comments and blanks only", bytes("#none\n \t\n\n#still none"), sons, "2\n",
       EMPTY_PARENTS, 1},
      {"empty sons", parents, bytes(""), "2\n", EMPTY_SONS, 1},
      {"sons of blank lines only", parents, bytes("\n   \n\t\t\n"), "2\n", EMPTY_SONS, 1},
      {"both empty: parents first", bytes(""), bytes(""), "2\n", EMPTY_PARENTS, 1},

      // Widths.
      {"odd first sons row", parents, bytes(edit(SONS, "150 154 210 214", "150 154 210")), "2\n",
       SONS_COLUMNS, 1},
      {"odd longer later sons row", parents,
       bytes(edit(SONS, "154 156 212 216", "154 156 212 216 9")), "2\n", DONE, 0, true},
      {"short later sons row", parents, bytes(edit(SONS, "170 172 230 232", "170 172 230")), "2\n",
       SONS_COLUMNS, 1},
      {"parents row without identifier",
       bytes(edit(PARENTS, "146 150 214 218 2002", "146 150 214 218")), sons, "2\n",
       PARENTS_COLUMNS, 1},
      {"parents row shorter than the first",
       bytes(edit(PARENTS, "150 154 210 214 101", "150 154 210 214 101 7")), sons, "2\n",
       PARENTS_COLUMNS, 1},
      {"sons width is checked before parents width",
       bytes(edit(PARENTS, "146 150 214 218 2002", "146 150 214 218")),
       bytes(edit(SONS, "170 172 230 232", "170 172 230")), "2\n", SONS_COLUMNS, 1},

      // Identifiers and order.
      {"negative identifier", bytes(edit(PARENTS, "102", "-102")), sons, "2\n", INVALID_ID, 1},
      {"identifier after an invalid allele", bytes(edit(PARENTS, "210 212 2001", "210 -212 2001")),
       sons, "2\n", INVALID_ID, 1},
      {"mother after a father", bytes(edit(PARENTS, "160 164 220 224 2003", "160 164 220 224 104")),
       sons, "2\n", MOTHERS_FIRST, 1},
      {"invalid identifier is reported before the order",
       bytes(edit(edit(PARENTS, "102", "-102"), "160 164 220 224 2003", "160 164 220 224 104")),
       sons, "2\n", INVALID_ID, 1},
  };
  for (const Case& c : cases) expectCase(c);
}

// Tens of megabytes in one line: ignored extra columns behind a later sons row.
TEST(RobustnessTest, VeryLongLineCompletes) {
  std::string extras;
  extras.reserve(5'000'000 * 6);
  for (int i = 0; i < 5'000'000; ++i) extras += " 12345";
  expectCase({"30 MB sons row", bytes(PARENTS),
              bytes(edit(SONS, "154 156 212 216", "154 156 212 216" + extras)), "2\n", DONE, 0,
              true});
}

TEST(RobustnessTest, MillionBlankLinesBetweenRowsComplete) {
  std::string blanks;
  for (int i = 0; i < 500'000; ++i) blanks += "\n \t \n";
  expectCase({"a million blank lines", bytes(edit(PARENTS, "\n154 156", blanks + "\n154 156")),
              bytes(edit(SONS, "\n154", blanks + "\n154")), "2\n", DONE, 0, true});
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
  writeFile(dir.path() / "sons.PRO", SONS);
  writeOldReports(dir.path());
  const support::Run run = runBinary(dir.path(), "2\n");
  if (run.console == PROMPT + NO_PARENTS) {
    GTEST_SKIP() << "the binary cannot open /proc/self/mem through the link";
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, PROMPT + READ_PROBLEM_TEXT);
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
    asRoot_ = geteuid() == 0;
    const support::Run probe = run("");
    if (probe.status == 126) GTEST_SKIP() << "cannot switch to uid/gid " << NOBODY;
    if (probe.status == 127) {
      GTEST_SKIP() << "user " << NOBODY << " cannot execute " << PARENTAGE_BINARY;
    }
    ASSERT_EQ(probe.console, PROMPT + NO_PARENTS) << "probe run as the unprivileged user";
  }

  const fs::path& dir() const { return dir_.path(); }

  // Hands a file or folder to the user the binary runs as.
  void own(const fs::path& path) const {
    if (asRoot_ && lchown(path.c_str(), NOBODY, NOBODY) != 0) {
      throw std::runtime_error("chown failed: " + path.string());
    }
  }

  void writeOwned(const std::string& name, const std::string& content) const {
    writeFile(dir() / name, content);
    own(dir() / name);
  }

  void writeOldOwnedReports() const {
    for (const std::string& report : REPORTS) writeOwned(report, oldContent(report));
  }

  // runBinary, as nobody when this process is root. 126: could not drop privileges.
  support::Run run(const std::string& input) const {
    own(dir());
    const bool asRoot = asRoot_;
    return runBinary(dir(), input, [asRoot] {
      if (!asRoot) return 0;
      return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0 ? 0 : 126;
    });
  }

 private:
  ScopedTempDir dir_;
  bool asRoot_ = false;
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
    writeOwned("parents.PAR", PARENTS);
    writeOwned("sons.PRO", SONS);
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
          EXPECT_EQ(readFile(path), oldContent(REPORTS[i])) << REPORTS[i];
          break;
        case After::CLEAN:
          EXPECT_EQ(readFile(path), cleanReports().at(REPORTS[i])) << REPORTS[i];
          break;
        case After::REWRITTEN:
          EXPECT_NE(readFile(path), oldContent(REPORTS[i])) << REPORTS[i];
          break;
      }
    }
  }
}

}  // namespace
