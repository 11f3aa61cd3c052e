#include <CLI/CLI.hpp>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/best.h"
#include "tools/check.h"
#include "tools/command.h"
#include "tools/convert.h"
#include "tools/score.h"
#include "tools/simulate.h"
#include "tools/sweep.h"
#include "tools/tidy.h"
#include "tools/version.h"

int main(int argc, char** argv) try {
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
  addSimulateCommand(app, run);
  addBestCommand(app, run);
  addScoreCommand(app, run);
  addSweepCommand(app, run);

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
