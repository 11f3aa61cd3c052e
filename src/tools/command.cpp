#include "tools/command.h"

#include <iostream>
#include <new>
#include <string>

#include "model/stop.h"

void note(std::string_view command, std::string_view message) {
  if (message.ends_with('\n')) message.remove_suffix(1);
  std::string text;
  for (;;) {
    const std::size_t end = message.find('\n');
    text.append("parentage-tools ").append(command).append(": ").append(message.substr(0, end));
    text.push_back('\n');
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 1);
  }
  std::cerr << text;
}

int fail(std::string_view command, int status, std::string_view message) {
  note(command, message);
  return status;
}

int runCommand(std::string_view command, const CommandRun& run) {
  try {
    return run();
  } catch (const RunStopped&) {
    // Every read of the user's tables goes through readOrReport, which says the stop itself; one
    // that got past it has already printed the program's message on standard output.
    return EXIT_BAD_INPUT;
  } catch (const std::bad_alloc&) {
    return fail(command, EXIT_BAD_INPUT, OUT_OF_MEMORY);
  } catch (const std::exception& e) {
    // What no command foresaw (a file system error, say) ends with a message, not an abort.
    return fail(command, EXIT_BAD_INPUT, e.what());
  }
}
