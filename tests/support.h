#pragma once

// What the tests share: record builders, files and directories, the table reader and simulated
// cohorts, the fixture folders, and the one runner of either program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/fingerprint.h"
#include "formats/inputError.h"
#include "input/data.h"
#include "model/genotype.h"
#include "model/individuo.h"
#include "model/problem.h"
#include "model/stop.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "simulate/simulationCheck.h"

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

// The ids of a candidate list, in list order.
inline std::vector<int> idsOf(const std::vector<Progenitor>& list) {
  std::vector<int> ids;
  for (const Progenitor& p : list) ids.push_back(p.id);
  return ids;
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

// The text of the element with `id`, as the page writes it.
inline std::string byId(const std::string& html, const std::string& id) {
  const std::regex element("id=\"" + id + "\">([^<]*)<");
  std::smatch match;
  return std::regex_search(html, match, element) ? match[1].str() : "(no " + id + ")";
}

// The rows of a tab-separated text, a trailing tab giving an empty last field.
inline std::vector<std::vector<std::string>> tsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string>& row = rows.emplace_back();
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) row.push_back(field);
    if (!line.empty() && line.back() == '\t') row.push_back("");
  }
  return rows;
}

// The names in `dir` that end in ".partial": the temporaries a run left behind.
inline std::vector<std::string> partialFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".partial")) names.push_back(name);
  }
  return names;
}

// The message of the InputError that `call` throws; "no error" when it throws none.
inline std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const InputError& e) {
    return e.what();
  }
  return "no error";
}

// A fresh directory that the test works in; the old working directory comes back and the
// directory is removed on destruction, also when an assertion failed.
class ScopedTempDir {
 public:
  ScopedTempDir() : previous(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "parentage-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    std::filesystem::current_path(root);
  }
  ~ScopedTempDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    // Tests may leave read-only folders behind; give them back before removing.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return root; }

 private:
  std::filesystem::path previous;
  std::filesystem::path root;
};

// Sets the run's missing-value code for the test and restores it afterwards.
class MissingCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = valoresperdidos;
    valoresperdidos = -99;
  }
  void TearDown() override { valoresperdidos = saved; }

 private:
  int saved = 0;
};

// A problem's text, empty for none, for comparing with the words expected.
inline std::string textOf(const std::optional<Problem>& problem) {
  return problem ? problem->text : "";
}

// Whether a call stopped the run, with what, and what it wrote to std::cout, which library code
// never does.
struct Outcome {
  bool stopped = false;
  StopKind kind{};
  std::string message;  // the stop's, empty when none
  std::string console;
};

inline Outcome capture(const std::function<void()>& call) {
  std::ostringstream console;
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  Outcome outcome;
  try {
    call();
  } catch (const RunStopped& stop) {
    outcome.stopped = true;
    outcome.kind = stop.kind;
    outcome.message = stop.message;
  } catch (...) {
    std::cout.rdbuf(previous);
    throw;
  }
  std::cout.rdbuf(previous);
  outcome.console = console.str();
  return outcome;
}

// Both tables of a run read from text, as the driver reads its files; nLoci still unset.
inline Data table(const std::string& text) {
  std::istringstream in(text);
  return Data(in, MISSING_VALUE, std::string(COMMENT_MARKER));
}

// Random tables with real trios in them, from the library's simulator (the benchmark's too):
// offspring of a sampled mother and father on a ladder of 12 to 16 alleles, an allele now and then
// moved a rung or lost, some true parents left out, so that every radius finds a mix of inside,
// half-inside and incompatible candidates. Tests that need denser tables change the options.
inline SimulationOptions cohortOptions(std::uint64_t seed, int mothers, int fathers, int offspring,
                                       int loci) {
  SimulationOptions options;
  options.seed = seed;
  options.mothers = mothers;
  options.fathers = fathers;
  options.offspring = offspring;
  options.loci = loci;
  options.allelesMin = 12;
  options.allelesMax = 16;
  options.error = 0.05;
  options.missing = 0.02;
  options.unsampledMothers = 0.1;
  options.unsampledFathers = 0.1;
  return options;
}

inline CohortText cohortText(const SimulationOptions& options) {
  if (const auto problem = simulationProblem(options)) throw std::logic_error(problem->text);
  return simulateText(options);
}

inline CohortText cohortText(std::uint64_t seed, int mothers, int fathers, int offspring,
                             int loci) {
  return cohortText(cohortOptions(seed, mothers, fathers, offspring, loci));
}

// A small cohort with names: three mothers (one untyped at the second locus), three fathers and
// three offspring, of which radius 2 gives the first three trios, the second two and the third
// none. `SMALL_IDS` names them in the form convert writes.
inline const std::string SMALL_PARENTS =
    "150 154 210 214 101\n150 150 212 216 102\n158 160 -99 -99 103\n"
    "154 156 210 212 2001\n146 150 214 218 2002\n160 164 220 224 2003\n";
inline const std::string SMALL_SONS = "150 154 210 214\n154 156 212 216\n170 172 230 232\n";
// `ids` (header and rows) behind the tables line that convert writes for these tables.
inline std::string idsFor(const std::string& parents, const std::string& sons,
                          const std::string& ids) {
  return "#tables\tparents.PAR\t" + fingerprintOf(parents) + "\tsons.PRO\t" + fingerprintOf(sons) +
         "\n" + ids;
}
inline const std::string SMALL_IDS =
    idsFor(SMALL_PARENTS, SMALL_SONS,
           "role\tnumber\tname\nmother\t101\tF-1\nmother\t102\tF-2\nmother\t103\tF-3\n"
           "father\t2001\tM-1\nfather\t2002\tM-2\nfather\t2003\tM-3\n"
           "offspring\t1\tpup-a\noffspring\t2\tpup-b\noffspring\t3\tpup-c\n");

// The prompt that starts every run of parentage, and its three reports in the order written.
inline const std::string PROMPT = "Input the radius value (0, 2, 4, 6,8 ...): ";
inline const std::vector<std::string> REPORTS = {"Parent.out", "Fam.out", "Famgenotypes.out"};
inline const std::vector<std::string> INPUTS = {"parents.PAR", "sons.PRO"};

// tests/fixtures: one folder per run of the binary. `complete-radius-2` holds the clean tables
// that other tests edit, and their reports.
inline const std::filesystem::path FIXTURES = PARENTAGE_FIXTURES;
inline const std::filesystem::path CLEAN = FIXTURES / "complete-radius-2";

// Copies the inputs a fixture has into `dir`; an absent input stays absent, a directory is copied
// as one.
inline void copyInputs(const std::filesystem::path& fixture, const std::filesystem::path& dir) {
  for (const std::string& input : INPUTS) {
    if (std::filesystem::exists(fixture / input)) {
      std::filesystem::copy(fixture / input, dir / input, std::filesystem::copy_options::recursive);
    }
  }
}

// Bytes no run writes: a report that still holds them after a run was not touched.
inline std::string oldReport(const std::string& name) { return "old " + name + "\n"; }

inline void writeOldReports(const std::filesystem::path& dir) {
  for (const std::string& report : REPORTS) writeFile(dir / report, oldReport(report));
}

// One run of a program, by default `parentage` with no arguments. Standard output and standard
// error are captured unless standard output is sent elsewhere.
struct Command {
  std::string program = PARENTAGE_BINARY;
  std::vector<std::string> args = {};
  std::string input = {};                     // the bytes on standard input
  std::vector<std::string> environment = {};  // "NAME=value", set on top of the tests' own
  std::string stdoutPath = {};                // when set, standard output goes to this file
  bool closeStdout = false;
  bool brokenPipe = false;  // standard output a pipe whose reader is gone, as after `| head`
  // Runs in the child just before the program starts (to lower a limit or drop privileges); a
  // non-zero result ends the child with that status instead.
  std::function<int()> inChild = {};
};

struct Run {
  int status = -1;  // 128 + the signal when one ended it; 127: the program could not be started
  std::string console;
  std::string errors;
};

// Runs `command` with `dir` as its working directory and waits for it.
inline Run execute(const std::filesystem::path& dir, const Command& command) {
  const std::filesystem::path in = dir / ".stdin";
  const std::filesystem::path out = dir / ".stdout";
  const std::filesystem::path err = dir / ".stderr";
  writeFile(in, command.input);
  std::vector<std::string> words = {command.program};
  words.insert(words.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string outPath = command.stdoutPath.empty() ? out.string() : command.stdoutPath;

  const pid_t child = fork();
  if (child == 0) {
    const int inFd = open(in.c_str(), O_RDONLY);
    const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (inFd < 0 || outFd < 0 || errFd < 0) _exit(127);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    for (int fd : {inFd, outFd, errFd}) {
      if (fd > 2) close(fd);
    }
    if (command.closeStdout) close(1);
    int pipeEnds[2];
    if (command.brokenPipe) {
      if (pipe(pipeEnds) != 0) _exit(127);
      close(pipeEnds[0]);
      dup2(pipeEnds[1], 1);
      close(pipeEnds[1]);
    }
    for (const std::string& entry : command.environment) {
      const std::size_t eq = entry.find('=');
      if (eq == std::string::npos) _exit(127);
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    if (command.inChild) {
      const int status = command.inChild();
      if (status != 0) _exit(status);
    }
    if (chdir(dir.c_str()) != 0) _exit(127);
    execv(command.program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Run run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (command.stdoutPath.empty()) run.console = readFile(out);
  run.errors = readFile(err);
  std::error_code ignored;
  for (const std::filesystem::path& path : {in, out, err}) std::filesystem::remove(path, ignored);
  return run;
}

// `parentage` in `dir` with `input` on standard input.
inline Run runBinary(const std::filesystem::path& dir, const std::string& input,
                     const std::function<int()>& inChild = {}) {
  return execute(dir, Command{.input = input, .inChild = inChild});
}

// The companion: the result of one run, through the binary or a command in process.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// parentage-tools with `args`, run in `dir`; `inChild` as in Command.
inline ToolRun runTools(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        const std::function<int()>& inChild = {}) {
  const Run run =
      execute(dir, Command{.program = PARENTAGE_TOOLS_BINARY, .args = args, .inChild = inChild});
  return {run.status, run.console, run.errors};
}

// Writes the two sheets as parents.csv and offspring.csv in the working directory (`dir`) and
// runs convert on them, `extra` options last.
inline ToolRun convertSheets(const ScopedTempDir& dir, const std::string& parents,
                             const std::string& offspring,
                             const std::vector<std::string>& extra = {},
                             const std::function<int()>& inChild = {}) {
  writeFile("parents.csv", parents);
  writeFile("offspring.csv", offspring);
  std::vector<std::string> args = {"convert", "--parents", "parents.csv", "--offspring",
                                   "offspring.csv"};
  args.insert(args.end(), extra.begin(), extra.end());
  return runTools(dir.path(), args, inChild);
}

// parentage-tools with `args` started in `dir`, its output thrown away, the four signals that
// end a run at their defaults (and no core file for SIGQUIT); waitFor collects it.
inline pid_t startTools(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> words = {PARENTAGE_TOOLS_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir.c_str()) != 0) _exit(127);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The exit status as Run::status gives it.
inline int waitFor(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// For Command::inChild: `ulimit -f` as a shell sets it, every file the child writes cut at
// `bytes`, and a stand-in for a full disk. SIGXFSZ stays at its default, which ends the process,
// so the program must ignore it itself for the write past the limit to fail instead.
inline std::function<int()> fileSizeLimit(rlim_t bytes) {
  return [bytes] {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit);
  };
}

// A run function in process, with `input` on std::cin and std::cout and std::cerr captured: a
// companion command, or runProgram itself.
inline ToolRun runInProcess(const std::function<int()>& command, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  std::streambuf* previousIn = std::cin.rdbuf(in.rdbuf());
  std::streambuf* previousOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* previousErr = std::cerr.rdbuf(err.rdbuf());
  const auto restore = [&] {
    std::cin.rdbuf(previousIn);
    std::cout.rdbuf(previousOut);
    std::cerr.rdbuf(previousErr);
  };
  ToolRun run;
  try {
    run.status = command();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace support
