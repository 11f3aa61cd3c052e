#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tools/best.h"
#include "tools/check.h"
#include "tools/command.h"
#include "tools/convert.h"
#include "tools/loci.h"
#include "tools/report.h"
#include "tools/score.h"
#include "tools/simulate.h"
#include "tools/sweep.h"
#include "tools/tidy.h"
#include "tools/version.h"

int main(int argc, char** argv) try {
  // A reader that went away (`| head`) makes a write fail instead of ending the run unannounced,
  // so that the flush below reports it.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{"Companion of parentage: prepares its tables and reads its reports.",
               "parentage-tools"};
  app.set_version_flag("--version", std::string("parentage-tools ") + PARENTAGE_VERSION);
  app.require_subcommand(1);
  app.fallthrough(false);

  CommandRun run;
  // One line per command; each file defines its options and what runs them.
  addCheckCommand(app, run);
  addConvertCommand(app, run);
  addTidyCommand(app, run);
  addLociCommand(app, run);
  addSimulateCommand(app, run);
  addBestCommand(app, run);
  addScoreCommand(app, run);
  addSweepCommand(app, run);
  addReportCommand(app, run);

  // CLI11 reads 010 as octal and 0x10 as hexadecimal; every whole number here is decimal, as in
  // the tables and at parentage's prompt.
  const CLI::Validator decimal(
      [](const std::string& text) -> std::string {
        const std::string_view digits =
            std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
        const bool plain = !digits.empty() &&
                           digits.find_first_not_of("0123456789") == std::string_view::npos &&
                           (digits.size() == 1 || digits.front() != '0');
        return plain ? "" : "'" + text + "' is not a whole number written in decimal";
      },
      "", "decimal");
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    for (CLI::Option* option : command->get_options([](CLI::Option* o) {
           return o->get_type_name() == "INT" || o->get_type_name() == "UINT";
         })) {
      option->check(decimal);
    }
  }

  int status = EXIT_USAGE;
  try {
    app.parse(argc, argv);
    if (run) status = run();
  } catch (const CLI::ParseError& e) {
    // --help and --version are successes; every other parse failure is a usage error.
    status = app.exit(e, std::cout, std::cerr) == 0 ? EXIT_DONE : EXIT_USAGE;
  }
  // A result that did not reach standard output (a full disk, a closed pipe) is no success.
  if (!std::cout.flush() && status == EXIT_DONE) {
    const std::vector<CLI::App*> command = app.get_subcommands();
    std::cerr << "parentage-tools" << (command.empty() ? "" : " " + command.front()->get_name())
              << ": standard output cannot be written\n";
    status = EXIT_BAD_INPUT;
  }
  return status;
} catch (const std::bad_alloc&) {
  // Trios grow fast with the radius: that is what runs out, nearly always.
  std::cerr << "parentage-tools: out of memory; with sweep or best, a smaller radius needs less\n";
  return EXIT_BAD_INPUT;
} catch (const std::exception& e) {
  // What no command foresaw (memory running out, a file system error) ends the run with a message
  // instead of an abort.
  std::cerr << "parentage-tools: " << e.what() << '\n';
  return EXIT_BAD_INPUT;
}
