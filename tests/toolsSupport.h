#pragma once

// Running the companion program in tests: through the binary, or a command in process with its
// standard output and standard error captured.

#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace support {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// parentage-tools with `args`, run in `dir`.
inline ToolRun runTools(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  const Run run = execute(dir, Command{.program = PARENTAGE_TOOLS_BINARY, .args = args});
  return {run.status, run.console, run.errors};
}

// A command's run function in process.
inline ToolRun runInProcess(const std::function<int()>& command) {
  std::ostringstream out;
  std::ostringstream err;
  std::streambuf* previousOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* previousErr = std::cerr.rdbuf(err.rdbuf());
  ToolRun run;
  try {
    run.status = command();
  } catch (...) {
    std::cout.rdbuf(previousOut);
    std::cerr.rdbuf(previousErr);
    throw;
  }
  std::cout.rdbuf(previousOut);
  std::cerr.rdbuf(previousErr);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace support
