#include "support.h"

// The harness itself: a binary run must report what the program wrote and its status.
TEST(Support, RunsTheBinaryInADirectory) {
  support::ScopedTempDir dir;
  const support::Run run = support::runBinary(dir.path(), "2\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "Input the radius value (0, 2, 4, 6,8 ...): can not find parents.PAR input file\n");
}
