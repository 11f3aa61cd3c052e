/*
 * Runs the program in an empty scratch directory and a shell with chosen arguments, environment
 * and input, then compares exit status, console text and error text with exact values.
 */
#include "support.h"

// The harness itself: a run must report what the program wrote, where, and its status.
TEST(Support, RunsTheBinaryInADirectory) {
  support::ScopedTempDir dir;
  const support::Run run = support::runBinary(dir.path(), "2\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, support::PROMPT + "can not find parents.PAR input file\n");
  EXPECT_EQ(run.errors, "");
}

TEST(Support, RunsAnyProgramWithArgumentsEnvironmentAndInput) {
  support::ScopedTempDir dir;
  const support::Run run = support::execute(
      dir.path(), {.program = "/bin/sh",
                   .args = {"-c", "echo \"$GREETING\" \"$(pwd)\"; echo oops >&2; cat; exit 3"},
                   .input = "typed\n",
                   .environment = {"GREETING=hello"}});
  // Status 3 tells the script's own exit apart from a general failure.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.console, "hello " + dir.path().string() + "\ntyped\n");
  EXPECT_EQ(run.errors, "oops\n");
}
