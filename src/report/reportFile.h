#pragma once

#include <fstream>
#include <string_view>

#include "report/reportFormat.h"

// Stops the run with the message for a report that cannot be written.
[[noreturn]] void stopReportFailure(std::string_view name);

// Opens report `name` in the working directory for writing, truncated. Stops the run when it
// cannot be opened, or, before truncating anything, when it is one of the input tables under
// another name (a symbolic or hard link). A link to any other file is written through.
void openReport(std::ofstream& report, std::string_view name);

// Closes the report and stops the run when any write to it failed.
void closeReport(std::ofstream& report, std::string_view name);
