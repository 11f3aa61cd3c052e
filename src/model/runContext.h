#pragma once

#include <string>

#include "model/tables.h"

// What a front end (the program's driver, the companion's dispatcher) settles once for a whole run
// and passes down to what it calls, so that nothing below a front end reads the environment.
struct RunContext {
  unsigned threads = 1;  // what the work splits over; every count gives the same results
  int missingCode = MISSING_VALUE;
  // Where the companion looks for the programs it runs (rsvg-convert): PATH, else the system's.
  std::string programPath = "/usr/bin:/bin";
};
