/*
 * Checks how a companion command reports trouble: the prefix on its lines, the status it returns
 * and the advice it gives when memory runs out. The first two tests run a call while std::cerr
 * writes into a string, then compare that text and the status with a table of cases. The last one
 * compares the strings outOfMemory returns and captures nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "model/stop.h"
#include "tools/command.h"

namespace {

// What a call writes to standard error.
template <typename Call>
std::string errorsOf(Call call) {
  std::ostringstream errors;
  // std::cerr writes into errors from here until the old buffer is put back, which must happen
  // before errors is destroyed at the return.
  std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
  call();
  std::cerr.rdbuf(previous);
  return errors.str();
}

TEST(Command, FailPrefixesEveryLineAndGivesBackTheStatus) {
  struct Case {
    const char* label;
    const char* command;
    const char* message;
    const char* said;
  };
  // A final line end starts no further line, so "a\nb\n" gives two prefixed lines, while the empty
  // line inside "a\n\nb" still gets its prefix.
  const Case cases[] = {
      {"one line without its end", "cmd", "x.tsv:2: bad", "parentage-tools cmd: x.tsv:2: bad\n"},
      {"one line with its end", "cmd", "bad\n", "parentage-tools cmd: bad\n"},
      {"several lines", "cmd", "a\nb\n", "parentage-tools cmd: a\nparentage-tools cmd: b\n"},
      {"an empty line kept", "cmd", "a\n\nb",
       "parentage-tools cmd: a\nparentage-tools cmd: \nparentage-tools cmd: b\n"},
      {"the dispatcher's own, outside any command", "", "a\nb",
       "parentage-tools: a\nparentage-tools: b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int status = -1;
    EXPECT_EQ(errorsOf([&] { status = fail(c.command, EXIT_USAGE, c.message); }), c.said);
    EXPECT_EQ(status, EXIT_USAGE);
  }
}

TEST(Command, NothingACommandThrowsEscapesIt) {
  struct Case {
    const char* label;
    CommandRun run;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"done", [](const RunContext&) { return EXIT_DONE; }, EXIT_DONE, ""},
      {"a usage error", [](const RunContext&) { return fail("cmd", EXIT_USAGE, "--x is wrong"); },
       EXIT_USAGE, "parentage-tools cmd: --x is wrong\n"},
      {"an exception", [](const RunContext&) -> int { throw std::runtime_error("a.tsv: gone"); },
       EXIT_BAD_INPUT, "parentage-tools cmd: a.tsv: gone\n"},
      {"memory running out", [](const RunContext&) -> int { throw std::bad_alloc(); },
       EXIT_BAD_INPUT, "parentage-tools cmd: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int status = -1;
    EXPECT_EQ(errorsOf([&] { status = runCommand("cmd", c.run, RunContext{}); }), c.said);
    EXPECT_EQ(status, c.status);
  }
  // A stop of the program's code is said in the companion's voice, not on standard output.
  std::ostringstream console;
  // Standard output is captured outside errorsOf, so that the last check can show that nothing of
  // the stop went there.
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  int stopped = -1;
  const std::string said = errorsOf([&] {
    stopped = runCommand(
        "cmd", [](const RunContext&) -> int { stopRun(StopKind::emptySons, "EMPTY SONS FILE\n"); },
        RunContext{});
  });
  std::cout.rdbuf(previous);
  EXPECT_EQ(stopped, EXIT_BAD_INPUT);
  EXPECT_EQ(said, "parentage-tools cmd: EMPTY SONS FILE\n");
  EXPECT_EQ(console.str(), "");
}

// The advice names what needs less: the radius where there is one (--radius where best was given
// none), the threads where an address-space limit is what they share.
TEST(Command, OutOfMemoryNamesTheRadiusOrTheThreadsWhereEitherIsTheCause) {
  struct Case {
    const char* command;
    unsigned threads;
    std::optional<std::uint64_t> limit;
    std::string advice;
    bool radius = true;
  };
  // In bytes this is 1,024,000,000, or 976.56 MiB, which the advice shows cut to 976.
  const std::uint64_t gigabyte = 1000000ULL * 1024;
  const std::string limitedThreads =
      "; under the address-space limit of 976 MiB (ulimit -v) each of the 8 threads reserves "
      "room: --threads 1 needs less";
  // The advice on threads takes both a limit and more than one thread: score gets none with 8
  // threads and no limit, nor with a limit and 1 thread. Where both pieces apply, as for sweep,
  // the radius comes first.
  const Case cases[] = {
      {"score", 8, std::nullopt, "out of memory"},
      {"score", 8, gigabyte, "out of memory" + limitedThreads},
      {"score", 1, gigabyte, "out of memory"},
      {"best", 8, std::nullopt, "out of memory; a smaller radius needs less"},
      {"best", 1, std::nullopt,
       "out of memory; without --radius every pair of candidates competes for each offspring: "
       "--radius R lets only the trios parentage lists at R compete",
       false},
      {"sweep", 8, gigabyte, "out of memory; a smaller radius needs less" + limitedThreads},
      {"", 1, std::nullopt, "out of memory; with sweep or best, a smaller radius needs less"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + ", " + std::to_string(c.threads) + " threads" +
                 (c.limit ? ", limited" : ""));
    EXPECT_EQ(outOfMemory(c.command, c.threads, c.limit, c.radius), c.advice);
  }
}

}  // namespace
