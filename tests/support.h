#pragma once

// Small builders and fixtures shared by the tests.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/genotype.h"
#include "model/individuo.h"
#include "model/stop.h"

namespace support {

// A genotype from alleles listed locus by locus: punto({120, 124, 200, 204}) has two loci.
inline Punto punto(std::initializer_list<int> alleles) {
  Punto p;
  const std::vector<int> v(alleles);
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) p.push_back(Par{v[i], v[i + 1]});
  return p;
}

// "first,second " per locus: a genotype in one comparable string.
inline std::string genotypeText(const Punto& genotype) {
  std::string text;
  for (const Par& p : genotype) {
    text += std::to_string(p.first) + "," + std::to_string(p.second) + " ";
  }
  return text;
}

inline Progenitor parent(int id, std::initializer_list<int> alleles) {
  return Progenitor(punto(alleles), id);
}

inline Son son(int id, std::initializer_list<int> alleles, int radius = 0) {
  Son s(punto(alleles));
  s.id = id;
  s.sphere.radius = Par{radius, radius};
  return s;
}

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh directory that the test works in; the old working directory comes back and the
// directory is removed on destruction, also when an assertion failed.
class ScopedTempDir {
 public:
  ScopedTempDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "parentage-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScopedTempDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // Tests may leave read-only folders behind; give them back before removing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Sets the run's missing-value code for the test and restores it afterwards.
class MissingCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = valoresperdidos;
    valoresperdidos = -99;
  }
  void TearDown() override { valoresperdidos = saved_; }

 private:
  int saved_ = 0;
};

// What a call wrote to std::cout, and whether it stopped the run.
struct Outcome {
  bool stopped = false;
  std::string console;
};

inline Outcome capture(const std::function<void()>& call) {
  std::ostringstream console;
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  Outcome outcome;
  try {
    call();
  } catch (const RunStopped&) {
    outcome.stopped = true;
  } catch (...) {
    std::cout.rdbuf(previous);
    throw;
  }
  std::cout.rdbuf(previous);
  outcome.console = console.str();
  return outcome;
}

struct Run {
  int status = -1;
  std::string console;
};

// The real binary, run in `dir` with `input` on standard input. `inChild`, when given, runs in the
// child just before the binary starts (to lower a limit or drop privileges); a non-zero result
// ends the child with that status instead. 127: the binary could not be started.
inline Run runBinary(const std::filesystem::path& dir, const std::string& input,
                     const std::function<int()>& inChild = {}) {
  const std::filesystem::path in = dir / ".stdin";
  const std::filesystem::path out = dir / ".stdout";
  writeFile(in, input);
  const pid_t child = fork();
  if (child == 0) {
    const int inFd = open(in.c_str(), O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (inFd < 0 || outFd < 0) _exit(127);
    dup2(inFd, 0);
    dup2(outFd, 1);
    if (inChild) {
      const int status = inChild();
      if (status != 0) _exit(status);
    }
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(PARENTAGE_BINARY, PARENTAGE_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Run run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.console = readFile(out);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return run;
}

}  // namespace support
