#pragma once

// One run from the radius prompt to "DONE", on standard input and output and the working
// directory. Returns the exit status: 0 after a complete run, 1 after a stop.
int runProgram();
