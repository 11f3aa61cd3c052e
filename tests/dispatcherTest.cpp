// The companion's dispatcher: --version, --help, every command's --help, usage errors, and a
// result that cannot be written to standard output.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "tools/version.h"

using namespace support;

namespace {

// The command names listed in the program's --help, group by group: "group:" lines, each followed
// by its commands' lines ("  name  what it does").
std::vector<std::string> commandsIn(const std::string& help,
                                    std::vector<std::string>* groups = nullptr) {
  std::vector<std::string> commands;
  std::istringstream in(help);
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == ':' && line.find(' ') == std::string::npos &&
        line != "Options:") {
      inGroup = true;
      if (groups != nullptr) groups->push_back(line.substr(0, line.size() - 1));
      continue;
    }
    if (line.empty()) inGroup = false;
    std::istringstream words(line);
    std::string name;
    if (inGroup && line.starts_with("  ") && words >> name) commands.push_back(name);
  }
  return commands;
}

TEST(Dispatcher, PrintsTheProjectVersion) {
  ScopedTempDir dir;
  const ToolRun run = runTools(dir.path(), {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("parentage-tools ") + PARENTAGE_VERSION + "\n");
}

TEST(Dispatcher, EveryCommandHasHelp) {
  ScopedTempDir dir;
  const ToolRun help = runTools(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  const std::vector<std::string> commands = commandsIn(help.out);
  for (const char* own : {"check", "convert", "tidy"}) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), own), commands.end()) << own;
  }
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const ToolRun run = runTools(dir.path(), {command, "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage: parentage-tools " + command), std::string::npos) << run.out;
  }
}

// bcftools' way: the usage groups the commands, and "help COMMAND" is that command's --help.
TEST(Dispatcher, HelpGroupsTheCommandsAndHelpCommandIsItsHelp) {
  ScopedTempDir dir;
  const ToolRun help = runTools(dir.path(), {"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, runTools(dir.path(), {"--help"}).out);
  std::vector<std::string> groups;
  const std::vector<std::string> commands = commandsIn(help.out, &groups);
  EXPECT_EQ(groups, (std::vector<std::string>{"prepare", "decide", "read"}));
  EXPECT_EQ(commands, (std::vector<std::string>{"check", "convert", "loci", "simulate", "sweep",
                                                "best", "merge", "tidy", "score", "report"}));
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const ToolRun viaHelp = runTools(dir.path(), {"help", command});
    EXPECT_EQ(viaHelp.status, 0);
    EXPECT_EQ(viaHelp.out, runTools(dir.path(), {command, "--help"}).out);
  }
  const ToolRun unknown = runTools(dir.path(), {"help", "nosuch"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err,
            "parentage-tools help: no command 'nosuch'; parentage-tools help lists them\n");
}

TEST(Dispatcher, UsageErrorsExitWithTwo) {
  ScopedTempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{},
        {"no-such-command"},
        {"check", "--no-such-option"},
        {"check", "extra"},
        // Read as octal or hexadecimal by the parser.
        {"best", "--radius", "010"},
        {"simulate", "--out", "x", "--seed", "0x10", "--offspring", "3", "--mothers", "2",
         "--fathers", "2"}}) {
    const ToolRun run = runTools(dir.path(), args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

// Each usage error is one line in the companion's voice saying what is wrong, whether the parser
// or the command finds it; a number is written in decimal and fits, in a list as in an option.
TEST(Dispatcher, UsageErrorsSayWhatIsWrongInTheCompanionsVoice) {
  ScopedTempDir dir;
  const std::string radii = " (write radii of 0 or more as 0,2,4 or 0-10:2)\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "parentage-tools: no command given; parentage-tools help lists the commands\n"},
      {{"bogus"}, "parentage-tools: no command 'bogus'; parentage-tools help lists the commands\n"},
      // A slip of a command's name is shown the command: swapped, dropped, added or changed.
      {{"bset"},
       "parentage-tools: no command 'bset'; did you mean best? parentage-tools help lists the "
       "commands\n"},
      {{"simulte"},
       "parentage-tools: no command 'simulte'; did you mean simulate? parentage-tools help lists "
       "the commands\n"},
      {{"scores"},
       "parentage-tools: no command 'scores'; did you mean score? parentage-tools help lists the "
       "commands\n"},
      {{"help", "lcoi"},
       "parentage-tools help: no command 'lcoi'; did you mean loci? parentage-tools help lists "
       "them\n"},
      {{"--bogus"},
       "parentage-tools: '--bogus' is neither a command nor --help or --version; "
       "parentage-tools help lists the commands\n"},
      {{"best", "--radius", "010"},
       "parentage-tools best: --radius: '010' is not a whole number written in decimal; "
       "parentage-tools help best lists the options\n"},
      {{"best", "--radius", "99999999999"},
       "parentage-tools best: --radius: '99999999999' is past the whole numbers taken here, "
       "-2147483648 to 2147483647; parentage-tools help best lists the options\n"},
      {{"sweep", "--radii", "0,010"},
       "parentage-tools sweep: --radii: '010' is not a whole number written in decimal" + radii},
      {{"sweep", "--radii", "0-10:02"},
       "parentage-tools sweep: --radii: '02' is not a whole number written in decimal" + radii},
      {{"simulate", "--out", "x", "--seed", "1", "--offspring", "3", "--mothers", "2", "--fathers",
        "2", "--alleles", "010-020"},
       "parentage-tools simulate: --alleles must be A-B with whole numbers written in decimal, not "
       "'010-020'\n"},
      {{"score", "--truth", ""}, "parentage-tools score: --truth needs a file name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.front() + " " + c.args.back());
    const ToolRun run = runTools(dir.path(), c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
  }
}

// Good tables, their reports and a truth, so that every command below succeeds but for its output.
TEST(Dispatcher, AResultThatCannotReachStandardOutputExitsWithOne) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  writeFile("truth.tsv", "offspring\tmother\tfather\n1\t102\t2001\n2\t103\t2001\n3\t0\t0\n");
  ASSERT_EQ(runBinary(dir.path(), "2\n").status, 0);
  struct Case {
    std::vector<std::string> args;
    const char* prefix;
  };
  const Case cases[] = {{{"--version"}, "parentage-tools"},
                        {{"check"}, "parentage-tools check"},
                        {{"score", "--truth", "truth.tsv"}, "parentage-tools score"},
                        {{"sweep", "--radii", "0,2", "--tsv"}, "parentage-tools sweep"}};
  for (const Case& c : cases) {
    for (const char* output : {"/dev/full", "closed", "a pipe nobody reads"}) {
      SCOPED_TRACE(c.args.front() + ", " + output);
      Command command{.program = PARENTAGE_TOOLS_BINARY, .args = c.args};
      if (output == std::string("closed")) {
        command.closeStdout = true;
      } else if (output == std::string("a pipe nobody reads")) {
        // Without SIGPIPE ignored, the first write ends the run with status 141 and no message.
        command.brokenPipe = true;
      } else {
        command.stdoutPath = "/dev/full";
      }
      const support::Run run = execute(dir.path(), command);
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.errors.find(std::string(c.prefix) + ": standard output cannot be written\n"),
                std::string::npos)
          << run.errors;
    }
  }
}

}  // namespace

namespace {

// How each run below sets the thread count: PARENTAGE_THREADS and --threads.
struct ThreadSetting {
  const char* label;
  std::vector<std::string> environment;
  std::vector<std::string> option;
};

// Every threaded command in `dir`, with the thread count set as `setting` says: each command's
// status, standard output, messages and written file, in order. The report's line with the time
// it was made is left out.
std::string threadedRuns(const std::filesystem::path& dir, const ThreadSetting& setting) {
  struct Step {
    std::vector<std::string> args;
    const char* written;
  };
  const Step steps[] = {
      {{"check"}, nullptr},
      {{"convert", "--parents", "p.csv", "--offspring", "o.csv", "--out", "converted", "--force"},
       "converted/sons.PRO"},
      {{"loci", "--tsv"}, nullptr},
      {{"sweep", "--radii", "0,2", "--truth", "truth.tsv", "--best"}, nullptr},
      {{"best", "--radius", "2", "--calibrate", "300"}, "best.tsv"},
      {{"score", "--truth", "truth.tsv"}, nullptr},
      {{"report"}, "report.html"},
  };
  std::string outputs;
  for (const Step& step : steps) {
    std::vector<std::string> args = step.args;
    args.insert(args.end(), setting.option.begin(), setting.option.end());
    const support::Run run = execute(dir, Command{.program = PARENTAGE_TOOLS_BINARY,
                                                  .args = args,
                                                  .environment = setting.environment});
    outputs +=
        "== " + args.front() + " " + std::to_string(run.status) + "\n" + run.console + run.errors;
    if (step.written == nullptr) continue;
    // The page stamps when it was made and when each file it read last changed, to the minute,
    // and a run may cross a minute: those stamps are the one thing a thread count does not fix.
    static const std::regex STAMP("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} UTC");
    outputs += std::regex_replace(readFile(dir / step.written), STAMP, "(time)");
  }
  return outputs;
}

// The count only splits the work, so every way of setting it gives the same bytes; --threads is
// taken over PARENTAGE_THREADS, which a run with a value the option refuses would show.
TEST(Dispatcher, ThreadsOptionAndEnvironmentGiveTheSameOutputsAndTheOptionWins) {
  ScopedTempDir dir;
  const CohortText tables = cohortText(7, 30, 30, 300, 8);
  writeFile("parents.PAR", tables.parents);
  writeFile("sons.PRO", tables.sons);
  writeFile("truth.tsv", tables.truth);
  writeFile("p.csv", "name,sex,L1_1,L1_2\nF1,F,150,154\nM1,M,150,152\n");
  writeFile("o.csv", "name,L1_1,L1_2\nO1,150,152\n");
  ASSERT_EQ(runBinary(dir.path(), "2\n").status, 0);
  const ThreadSetting settings[] = {
      {"one thread by the option", {}, {"--threads", "1"}},
      {"three by the environment", {"PARENTAGE_THREADS=3"}, {}},
      {"the option over a garbage environment", {"PARENTAGE_THREADS=lots"}, {"--threads", "2"}},
      {"the option over the environment", {"PARENTAGE_THREADS=1"}, {"--threads", "5"}},
  };
  const std::string one = threadedRuns(dir.path(), settings[0]);
  for (const char* command : {"check", "convert", "loci", "sweep", "best", "score", "report"}) {
    EXPECT_NE(one.find("== " + std::string(command) + " 0\n"), std::string::npos) << one;
  }
  for (const ThreadSetting& setting : settings) {
    SCOPED_TRACE(setting.label);
    EXPECT_EQ(threadedRuns(dir.path(), setting), one);
  }
}

// A count that is no positive whole number up to the limit is refused before any work, whatever
// the environment says; a command that runs on one thread has no such option.
TEST(Dispatcher, BadThreadsAreRefused) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"best", "--threads", "0"},
       "parentage-tools best: --threads must be from 1 to 1024, not 0; parentage-tools help "
       "best lists the options\n"},
      {{"check", "--threads", "-3"},
       "parentage-tools check: --threads must be from 1 to 1024, not -3; parentage-tools help "
       "check lists the options\n"},
      {{"sweep", "--radii", "0", "--threads", "1025"},
       "parentage-tools sweep: --threads must be from 1 to 1024, not 1025; parentage-tools help "
       "sweep lists the options\n"},
      {{"loci", "--threads", "two"},
       "parentage-tools loci: --threads: 'two' is not a whole number written in decimal; "
       "parentage-tools help loci lists the options\n"},
      {{"tidy", "--threads", "2"},
       "parentage-tools tidy: The following arguments were not expected: 2 --threads; "
       "parentage-tools help tidy lists the options\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const support::Run run = execute(dir.path(), Command{.program = PARENTAGE_TOOLS_BINARY,
                                                         .args = c.args,
                                                         .environment = {"PARENTAGE_THREADS=4"}});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, c.message);
    EXPECT_EQ(run.console, "");
    EXPECT_FALSE(std::filesystem::exists("best.tsv"));
  }
}

}  // namespace
