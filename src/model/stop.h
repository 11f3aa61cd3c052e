#pragma once

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

// Thrown by stopRun only. runProgram, stopMessageOf and the fuzz harnesses are the only places
// that catch it, so destructors still close whatever is open when a run stops.
struct RunStopped {};

// Ends the run with status 1: writes the message as given to `out`, flushes, throws RunStopped.
// Input errors are never recovered from, so callers don't check.
[[noreturn]] void stopRun(std::string_view message, std::ostream& out = std::cout);

// Runs `step`, which may stop the run, with standard output taken for the time of the call: the
// stop's message as the program would have printed it, or nullopt when `step` returned. The
// companion's way to reuse the program's checks and say their messages itself.
std::optional<std::string> stopMessageOf(const std::function<void()>& step);
