#pragma once

#include <string>
#include <string_view>

// Why the program stopped, so that a caller tells stops apart by value, never by their text.
enum class StopKind {
  fileNotFound,  // an input table cannot be opened
  unreadable,    // a table holds a token that is not a non-zero int, or cannot be read
  emptyParents,  // the table checks, in the order checkTables applies them
  emptySons,
  wrongSonsColumns,
  wrongParentsColumns,
  invalidIdentifier,
  mothersFirst,
  reportFailure,   // a report cannot be written
  spaceDimension,  // two genotypes of different lengths met: no input leads here
};

// Thrown by stopRun only. Library code never prints: the stop carries the message the program
// shows, byte for byte, line ends included, and whoever catches it says it (runProgram on standard
// output, the companion through its fail). Being an exception, it lets destructors close whatever
// is open when a run stops.
struct RunStopped {
  StopKind kind;
  std::string message;
};

// Ends the run with status 1. Input errors are never recovered from, so callers don't check.
[[noreturn]] void stopRun(StopKind kind, std::string_view message);
