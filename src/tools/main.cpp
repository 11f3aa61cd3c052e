#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "formats/textFile.h"
#include "model/parallel.h"
#include "model/runContext.h"
#include "tools/best.h"
#include "tools/check.h"
#include "tools/command.h"
#include "tools/convert.h"
#include "tools/loci.h"
#include "tools/merge.h"
#include "tools/nearestName.h"
#include "tools/report.h"
#include "tools/score.h"
#include "tools/simulate.h"
#include "tools/sweep.h"
#include "tools/tidy.h"
#include "tools/version.h"

namespace {

// The commands in the order of the usage text; a row without a function heads the group of the
// rows below it. A threaded command splits its work and takes --threads; the others run on one.
struct CommandRow {
  const char* name;
  void (*add)(CLI::App& app, CommandRun& run);
  bool threaded = false;
};
constexpr CommandRow COMMANDS[] = {
    {"prepare", nullptr},
    {"check", addCheckCommand, true},
    {"convert", addConvertCommand, true},
    {"decide", nullptr},
    {"loci", addLociCommand, true},
    {"simulate", addSimulateCommand},
    {"sweep", addSweepCommand, true},
    {"best", addBestCommand, true},
    {"merge", addMergeCommand},
    {"read", nullptr},
    {"tidy", addTidyCommand},
    {"score", addScoreCommand, true},
    {"report", addReportCommand, true},
};

// --threads as given, else PARENTAGE_THREADS, else every core; empty `problem` when it reads.
struct ThreadChoice {
  unsigned threads = 1;
  std::string problem;
};
ThreadChoice threadsOf(const std::optional<int>& given) {
  if (!given) return {threadCountFrom(std::getenv("PARENTAGE_THREADS")), ""};
  if (*given < 1 || static_cast<unsigned>(*given) > MAX_THREADS) {
    return {1, "--threads must be from 1 to " + std::to_string(MAX_THREADS) + ", not " +
                   std::to_string(*given)};
  }
  return {static_cast<unsigned>(*given), ""};
}

// "help" alone is --help; "help COMMAND" is COMMAND --help, whatever follows.
std::vector<std::string> withHelpRewritten(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() >= 2 && args[1] == "help") {
    if (args.size() == 2) return {args[0], "--help"};
    return {args[0], args[2], "--help"};
  }
  return args;
}

}  // namespace

int main(int argc, char** argv) try {
  // A reader that went away (`| head`) makes a write fail instead of ending the run unannounced,
  // so that the flush below reports it.
  std::signal(SIGPIPE, SIG_IGN);
  // Past `ulimit -f` a write then fails as on a full disk, and the command says so.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"Companion of parentage: prepares its tables and reads its reports.",
               "parentage-tools"};
  app.set_version_flag("--version", std::string("parentage-tools ") + PARENTAGE_VERSION);
  app.require_subcommand(1);
  app.fallthrough(false);
  app.footer(
      "Commands that split their work take --threads N (default: PARENTAGE_THREADS, else every "
      "core).\nparentage-tools help COMMAND shows a command's options; man parentage-tools tells "
      "more.");

  CommandRun run;
  std::optional<int> threadsGiven;
  // Each command's file defines its options and what runs them; the table gives the groups.
  std::string group;
  for (const CommandRow& row : COMMANDS) {
    if (row.add == nullptr) {
      group = row.name;
      continue;
    }
    const std::size_t before = app.get_subcommands([](CLI::App*) { return true; }).size();
    row.add(app, run);
    CLI::App* command = app.get_subcommands([](CLI::App*) { return true; })[before];
    command->group(group);
    if (row.threaded) {
      command->add_option("--threads", threadsGiven,
                          "threads to split the work over (default: PARENTAGE_THREADS, else "
                          "every core); every count gives the same output");
    }
  }

  // CLI11 reads 010 as octal and 0x10 as hexadecimal; every whole number here is decimal, as in
  // the tables and at parentage's prompt.
  // Every INT option is an int: a number past its range is said so here, before CLI11's own
  // "Could not convert". The one UINT, --seed, checks its range itself.
  const CLI::Validator decimal(
      [](const std::string& text) -> std::string {
        return isPlainDecimal(text) ? "" : notDecimal(text);
      },
      "", "decimal");
  const CLI::Validator decimalInt(
      [](const std::string& text) -> std::string {
        if (!isPlainDecimal(text)) return notDecimal(text);
        if (!parseWholeInt(text)) {
          return "'" + text + "' is past the whole numbers taken here, -2147483648 to 2147483647";
        }
        return "";
      },
      "", "decimal");
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    for (CLI::Option* option : command->get_options([](CLI::Option* o) {
           return o->get_type_name() == "INT" || o->get_type_name() == "UINT";
         })) {
      option->check(option->get_type_name() == "INT" ? decimalInt : decimal);
    }
  }

  std::vector<std::string_view> commandNames;
  for (const CommandRow& row : COMMANDS) {
    if (row.add != nullptr) commandNames.emplace_back(row.name);
  }
  // "no command 'WORD'; " and the command it is a slip of, if any.
  const auto noCommand = [&commandNames](std::string_view word) {
    std::string text = "no command '" + std::string(word) + "'; ";
    if (const std::string nearest = nearestName(word, commandNames); !nearest.empty()) {
      text += "did you mean " + nearest + "? ";
    }
    return text;
  };
  const auto isCommand = [&commandNames](std::string_view word) {
    return std::find(commandNames.begin(), commandNames.end(), word) != commandNames.end();
  };
  // CLI11 says only "A subcommand is required" of a word that names no command.
  if (argc > 1 && argv[1][0] != '-' && std::string_view(argv[1]) != "help" && !isCommand(argv[1])) {
    return fail("", EXIT_USAGE, noCommand(argv[1]) + "parentage-tools help lists the commands");
  }

  if (argc > 2 && std::string_view(argv[1]) == "help" && !isCommand(argv[2])) {
    return fail("help", EXIT_USAGE, noCommand(argv[2]) + "parentage-tools help lists them");
  }
  int status = EXIT_USAGE;
  bool parsed = false;
  try {
    std::vector<std::string> args = withHelpRewritten(argc, argv);
    // CLI11 takes the arguments without the program's name, last first.
    args.erase(args.begin());
    std::reverse(args.begin(), args.end());
    app.parse(args);
    parsed = true;
  } catch (const CLI::ParseError& e) {
    // --help and --version are successes; every other parse failure is a usage error, said in
    // the companion's voice.
    if (e.get_exit_code() == 0) {
      status = app.exit(e, std::cout, std::cerr) == 0 ? EXIT_DONE : EXIT_USAGE;
    } else {
      const std::vector<CLI::App*> chosen = app.get_subcommands();
      if (chosen.empty()) {
        // CLI11 would say "A subcommand is required" of no word and of an unknown option alike.
        note("", (argc < 2 ? std::string("no command given")
                           : "'" + std::string(argv[1]) +
                                 "' is neither a command nor --help or --version") +
                     "; parentage-tools help lists the commands");
      } else {
        const std::string& named = chosen.front()->get_name();
        usageError(named, e.what());
      }
      status = EXIT_USAGE;
    }
  }
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const std::string command = chosen.empty() ? "" : chosen.front()->get_name();
  if (parsed && run) {
    // Only a threaded command gets more than one thread, so that no advice names --threads to a
    // command without it.
    const bool threaded =
        std::any_of(std::begin(COMMANDS), std::end(COMMANDS), [&](const CommandRow& row) {
          return row.threaded && std::string_view(row.name) == command;
        });
    const ThreadChoice threads = threaded ? threadsOf(threadsGiven) : ThreadChoice{};
    if (!threads.problem.empty()) {
      status = usageError(command, threads.problem);
    } else {
      RunContext context;
      context.threads = threads.threads;
      if (const char* path = std::getenv("PATH")) context.programPath = path;
      status = runCommand(command, run, context);
    }
  }
  // A result that did not reach standard output (a full disk, a closed pipe) is no success.
  if (!std::cout.flush() && status == EXIT_DONE) {
    status = fail(command, EXIT_BAD_INPUT, "standard output cannot be written");
  }
  return status;
} catch (const std::bad_alloc&) {
  return fail("", EXIT_BAD_INPUT, outOfMemory("", 1));
} catch (const std::exception& e) {
  // Outside any command (runCommand catches what a command throws): a message, not an abort.
  return fail("", EXIT_BAD_INPUT, e.what());
}
