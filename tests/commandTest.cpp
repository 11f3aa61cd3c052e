#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <iostream>
#include <new>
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
  std::streambuf* previous = std::cerr.rdbuf(errors.rdbuf());
  call();
  std::cerr.rdbuf(previous);
  return errors.str();
}

TEST(Command, FailPrefixesEveryLineAndGivesBackTheStatus) {
  struct Case {
    const char* label;
    const char* message;
    const char* said;
  };
  const Case cases[] = {
      {"one line without its end", "x.tsv:2: bad", "parentage-tools cmd: x.tsv:2: bad\n"},
      {"one line with its end", "bad\n", "parentage-tools cmd: bad\n"},
      {"several lines", "a\nb\n", "parentage-tools cmd: a\nparentage-tools cmd: b\n"},
      {"an empty line kept", "a\n\nb",
       "parentage-tools cmd: a\nparentage-tools cmd: \nparentage-tools cmd: b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int status = -1;
    EXPECT_EQ(errorsOf([&] { status = fail("cmd", EXIT_USAGE, c.message); }), c.said);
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
      {"done", [] { return EXIT_DONE; }, EXIT_DONE, ""},
      {"a usage error", [] { return fail("cmd", EXIT_USAGE, "--x is wrong"); }, EXIT_USAGE,
       "parentage-tools cmd: --x is wrong\n"},
      {"an exception", []() -> int { throw std::runtime_error("a.tsv: gone"); }, EXIT_BAD_INPUT,
       "parentage-tools cmd: a.tsv: gone\n"},
      {"memory running out", []() -> int { throw std::bad_alloc(); }, EXIT_BAD_INPUT,
       "parentage-tools cmd: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int status = -1;
    EXPECT_EQ(errorsOf([&] { status = runCommand("cmd", c.run); }), c.said);
    EXPECT_EQ(status, c.status);
  }
  // A stop of the program's code has printed its message already; it still ends with status 1.
  std::ostringstream console;
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  const int stopped = runCommand("cmd", []() -> int { stopRun("EMPTY SONS FILE\n"); });
  std::cout.rdbuf(previous);
  EXPECT_EQ(stopped, EXIT_BAD_INPUT);
  EXPECT_EQ(console.str(), "EMPTY SONS FILE\n");
}

// The advice names what needs less: the radius where there is one, the threads where an
// address-space limit is what they share.
TEST(Command, OutOfMemoryNamesTheRadiusOrTheThreadsWhereEitherIsTheCause) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  const char* threads = std::getenv("PARENTAGE_THREADS");
  const std::string savedThreads = threads == nullptr ? "" : threads;
  struct Case {
    const char* command;
    const char* threads;
    bool limited;
    std::string advice;
  };
  const std::string limitedThreads =
      "; under the address-space limit of 65536 MiB (ulimit -v) each of the 8 threads reserves "
      "room: PARENTAGE_THREADS=1 needs less";
  const Case cases[] = {
      {"score", "8", false, "out of memory"},
      {"score", "8", true, "out of memory" + limitedThreads},
      {"score", "1", true, "out of memory"},
      {"best", "8", false, "out of memory; a smaller radius needs less"},
      {"sweep", "8", true, "out of memory; a smaller radius needs less" + limitedThreads},
      {"", "1", false, "out of memory; with sweep or best, a smaller radius needs less"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + ", " + c.threads + (c.limited ? ", limited" : ""));
    setenv("PARENTAGE_THREADS", c.threads, 1);
    // A soft limit far above what the tests use, given back below.
    rlimit limit = saved;
    limit.rlim_cur = c.limited ? rlim_t{64} << 30 : saved.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const std::string advice = outOfMemory(c.command);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_EQ(advice, c.advice);
  }
  if (threads == nullptr) {
    unsetenv("PARENTAGE_THREADS");
  } else {
    setenv("PARENTAGE_THREADS", savedThreads.c_str(), 1);
  }
}

TEST(Command, StopMessageOfTakesTheProgramsStopOffStandardOutput) {
  std::ostringstream console;
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  const std::optional<std::string> stop = stopMessageOf([] { stopRun("EMPTY SONS FILE\n"); });
  const std::optional<std::string> none = stopMessageOf([] {});
  std::cout.rdbuf(previous);
  EXPECT_EQ(stop, "EMPTY SONS FILE\n");
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(console.str(), "");
}

}  // namespace
