// The run in process, for faults a binary run cannot produce on demand.

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "driver/run.h"
#include "support.h"

namespace {

// The file whose next open runs out of memory; empty: none does.
std::string failingOpen;

}  // namespace

// The C library's open of a file stream, interposed: when the memory for its record of the file
// cannot be had, fopen fails with ENOMEM, which is what this does for `failingOpen`.
extern "C" FILE* fopen64(const char* __restrict path, const char* __restrict mode) {
  using Open = FILE* (*)(const char*, const char*);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen64"));
  if (!failingOpen.empty() && failingOpen == path) {
    failingOpen.clear();
    errno = ENOMEM;
    return nullptr;
  }
  return real(path, mode);
}

namespace {

namespace fs = std::filesystem;
using namespace support;

TEST(RunTest, MemoryRunningOutWhileAFileOpensIsReportedAsSuch) {
  struct Case {
    std::string failing;  // empty: no open fails, so the hook alone changes nothing
    int status;
    std::string console;
  };
  const Case cases[] = {
      {"", 0, "\nDONE\n"},
      {"parents.PAR", 1, "OUT OF MEMORY\n"},
      {"sons.PRO", 1, "OUT OF MEMORY\n"},
      {"Parent.out", 1, "OUT OF MEMORY\n"},
      {"Fam.out", 1, "OUT OF MEMORY\n"},
      {"Famgenotypes.out", 1, "OUT OF MEMORY\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    ScopedTempDir dir;
    copyInputs(CLEAN, dir.path());
    failingOpen = c.failing;
    const ToolRun run = runInProcess(runProgram, "2\n");
    EXPECT_TRUE(failingOpen.empty()) << "never opened";
    failingOpen.clear();
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, PROMPT + c.console);
    EXPECT_EQ(run.err, "");
  }
}

// The program's words as the stop carries them: on standard output, flushed, except the
// distance's, which goes to its log alone, truncating an older one.
TEST(RunTest, AStopIsSaidOnStandardOutputOrTheDistanceInItsLog) {
  struct Case {
    StopKind kind;
    std::string message;
    bool logged;  // said in ErrLog.txt alone, not on standard output
  };
  const Case cases[] = {
      {StopKind::emptySons, "EMPTY SONS FILE\n", false},
      {StopKind::fileNotFound, "can not find sons.PRO input file\n", false},
      {StopKind::spaceDimension, "Wrong space dimension\n\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScopedTempDir dir;
    writeFile("ErrLog.txt", "an older and much longer log, to be truncated\n");
    const ToolRun run = runInProcess([&] {
      sayStop(RunStopped{c.kind, c.message});
      return 0;
    });
    EXPECT_EQ(run.out, c.logged ? "" : c.message);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile("ErrLog.txt"),
              c.logged ? c.message : "an older and much longer log, to be truncated\n");
  }
}

}  // namespace
