#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/runContext.h"

namespace CLI {
class App;
}

// Exit codes of every companion command.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_BAD_INPUT = 1;
inline constexpr int EXIT_USAGE = 2;

// What the dispatcher runs once the command line has parsed: the chosen command with its options,
// given the run's context.
using CommandRun = std::function<int(const RunContext& context)>;

// What ran out and what needs less. Trios grow fast with the radius, so best and sweep (and,
// outside any command, the advice names both) point at it; under an address-space limit (ulimit -v)
// each of several threads reserves its stack and heap there, so the thread count is named too.
// `threads` and `addressLimit` (bytes; none when unlimited) are the run's; the short form reads the
// limit from RLIMIT_AS. best given no radius (`radius` false) has none to make smaller: every pair
// of candidates competes there, and the advice names --radius.
std::string outOfMemory(std::string_view command, unsigned threads,
                        std::optional<std::uint64_t> addressLimit, bool radius = true);
std::string outOfMemory(std::string_view command, unsigned threads, bool radius = true);

// The one voice of the companion on standard error: every line of `message` goes out after
// "parentage-tools COMMAND: ", or "parentage-tools: " for the dispatcher's own messages (an
// empty `command`). A line end is added where the message lacks one.
void note(std::string_view command, std::string_view message);
// Says `message` as note does and returns `status`, so that a command ends with
// `return fail(COMMAND, EXIT_BAD_INPUT, message);`.
int fail(std::string_view command, int status, std::string_view message);

// Says a fault of the command line as fail does, pointing at the command's options, and returns
// EXIT_USAGE.
int usageError(std::string_view command, std::string_view problem);

// Runs a parsed command. Nothing escapes it: a stop of the program's code, memory running out or
// any other exception ends the command with status 1 and its message, prefixed as fail does.
int runCommand(std::string_view command, const CommandRun& run, const RunContext& context);
