#include <malloc.h>

#include <csignal>

#include "driver/run.h"

int main() {
  // The heap grows in steps of 64 MiB instead of a few pages. Threads that allocate at once (rows,
  // candidate lists, report blocks) otherwise each change the address space at every small step,
  // and every such change holds up the page faults of all the others. Padding never touched
  // costs no memory.
  mallopt(M_TOP_PAD, 64 << 20);
  // Past `ulimit -f` a report's write then fails as on a full disk, which the run reports, instead
  // of the process ending with the report cut short and no word.
  std::signal(SIGXFSZ, SIG_IGN);
  return runProgram();
}
