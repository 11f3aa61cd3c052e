#pragma once

#include <iostream>
#include <string_view>

// Thrown by stopRun only. runProgram and the fuzz harnesses are the only places that catch it,
// so destructors still close whatever is open when a run stops.
struct RunStopped {};

// Ends the run with status 1: writes the message as given to `out`, flushes, throws RunStopped.
// Input errors are never recovered from, so callers don't check.
[[noreturn]] void stopRun(std::string_view message, std::ostream& out = std::cout);
