#pragma once

#include "model/stop.h"

// One run from the radius prompt to "DONE", on standard input and output and the working
// directory. Returns the exit status: 0 after a complete run, 1 after a stop.
int runProgram();

// Says a stop as the program does: its message on standard output, flushed, or, for the
// distance's stop, in its log file alone.
void sayStop(const RunStopped& stop);
