/*
 * Puts a command's messages on standard error and turns what it throws into an exit status.
 * runCommand calls the stored command, and its catch clauses go through fail, which hands the text
 * to note and gives back the status. outOfMemory builds the advice for one of those clauses; its
 * short form first asks the system for the address-space limit.
 */
#include "tools/command.h"

#include <sys/resource.h>

#include <iostream>
#include <new>
#include <string>

#include "model/stop.h"

void note(std::string_view command, std::string_view message) {
  // Only one line end is dropped: "a\n" gives one prefixed line, while an empty message still
  // gives a line with the prefix and nothing after it.
  if (message.ends_with('\n')) message.remove_suffix(1);
  std::string text;
  for (;;) {
    const std::size_t end = message.find('\n');
    text.append("parentage-tools");
    if (!command.empty()) text.append(" ").append(command);
    text.append(": ").append(message.substr(0, end));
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

int usageError(std::string_view command, std::string_view problem) {
  return fail(command, EXIT_USAGE,
              std::string(problem) + "; parentage-tools help " + std::string(command) +
                  " lists the options");
}

std::string outOfMemory(std::string_view command, unsigned threads,
                        std::optional<std::uint64_t> addressLimit, bool radius) {
  std::string advice = "out of memory";
  if (command.empty()) {
    advice += "; with sweep or best, a smaller radius needs less";
  } else if (command == "best" && !radius) {
    advice +=
        "; without --radius every pair of candidates competes for each offspring: --radius R "
        "lets only the trios parentage lists at R compete";
  } else if (command == "best" || command == "sweep") {
    advice += "; a smaller radius needs less";
  }
  if (threads > 1 && addressLimit) {
    // The shift turns bytes into MiB and drops the remainder: 4294967296 reads as 4096.
    advice += "; under the address-space limit of " + std::to_string(*addressLimit >> 20) +
              " MiB (ulimit -v) each of the " + std::to_string(threads) +
              " threads reserves room: --threads 1 needs less";
  }
  return advice;
}

std::string outOfMemory(std::string_view command, unsigned threads, bool radius) {
  rlimit limit{};
  std::optional<std::uint64_t> addressLimit;
  // A failed query counts as no limit, so the advice about threads is then left out.
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    addressLimit = limit.rlim_cur;
  }
  return outOfMemory(command, threads, addressLimit, radius);
}

int runCommand(std::string_view command, const CommandRun& run, const RunContext& context) {
  try {
    return run(context);
  } catch (const RunStopped& stop) {
    // Every read of the user's tables goes through readOrReport, which says the stop with the
    // file it concerns; one that got past it is said as it stands.
    return fail(command, EXIT_BAD_INPUT, stop.message);
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, whose clause would print what() without any
    // advice.
    return fail(command, EXIT_BAD_INPUT, outOfMemory(command, context.threads));
  } catch (const std::exception& e) {
    // What no command foresaw (a file system error, say) ends with a message, not an abort.
    return fail(command, EXIT_BAD_INPUT, e.what());
  }
}
