// The run in process, for faults a binary run cannot produce on demand.

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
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

// runProgram in this process, with `input` on std::cin; returns its status and std::cout's text.
support::Run runInProcess(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::streambuf* const previousIn = std::cin.rdbuf(in.rdbuf());
  std::streambuf* const previousOut = std::cout.rdbuf(out.rdbuf());
  support::Run run;
  run.status = runProgram();
  std::cin.rdbuf(previousIn);
  std::cout.rdbuf(previousOut);
  run.console = out.str();
  return run;
}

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
    const support::Run run = runInProcess("2\n");
    EXPECT_TRUE(failingOpen.empty()) << "never opened";
    failingOpen.clear();
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.console, PROMPT + c.console);
  }
}

}  // namespace
