#pragma once

#include <functional>
#include <string_view>

// Runs library code that reads the user's tables and stops the run on bad input. A stop's message
// goes to standard error after "parentage-tools COMMAND: " instead of standard output, and the
// result is false; true when `read` returned.
// `file`, when given, is the one table `read` reads, and leads a message that does not name it.
bool readOrReport(std::string_view command, const std::function<void()>& read,
                  std::string_view file = {});
