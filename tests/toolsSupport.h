#pragma once

// Running the companion program in tests: through the binary, or a command in process with its
// standard output and standard error captured.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
  const std::filesystem::path out = dir / ".tools-stdout";
  const std::filesystem::path err = dir / ".tools-stderr";
  const pid_t child = fork();
  if (child == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(PARENTAGE_TOOLS_BINARY));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PARENTAGE_TOOLS_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ToolRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readFile(out);
  run.err = readFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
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
