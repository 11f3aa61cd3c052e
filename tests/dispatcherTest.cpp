// The companion's dispatcher: --version, --help, every command's --help, usage errors, and a
// result that cannot be written to standard output.

#include <gtest/gtest.h>

#include <algorithm>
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
                                                "best", "tidy", "score", "report"}));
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
