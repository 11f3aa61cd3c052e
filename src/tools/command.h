#pragma once

#include <functional>

namespace CLI {
class App;
}

// Exit codes of every companion command.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_BAD_INPUT = 1;
inline constexpr int EXIT_USAGE = 2;

// What the dispatcher runs once the command line has parsed: the chosen command with its options.
using CommandRun = std::function<int()>;
