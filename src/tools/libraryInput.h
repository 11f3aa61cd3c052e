#pragma once

#include <functional>
#include <string_view>

// Runs library code that reads the user's tables and stops the run on bad input. A stop's message
// goes to standard error after "parentage-tools COMMAND: " instead of standard output, and the
// result is false; true when `read` returned.
bool readOrReport(std::string_view command, const std::function<void()>& read);
