/*
 * Tells before a run whether parentage would accept its two tables, and with what counts.
 * predictRun reads and checks them while std::cout goes into a buffer; if RunStopped is thrown,
 * the buffered text becomes the message. predictionLine turns either outcome into one line.
 */
#include "tools/runPrediction.h"

#include <iostream>
#include <sstream>
#include <utility>

#include "input/data.h"
#include "input/tableChecks.h"
#include "model/stop.h"

namespace {

// The stop helper writes to std::cout; this takes it for the time of one prediction.
class CapturedConsole {
 public:
  CapturedConsole() : previous_(std::cout.rdbuf(text_.rdbuf())) {}
  ~CapturedConsole() { std::cout.rdbuf(previous_); }
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;
  std::string text() const { return text_.str(); }

 private:
  // Must stay declared before previous_: members are initialised in this order, and previous_'s
  // initialiser already uses text_'s buffer.
  std::ostringstream text_;
  std::streambuf* previous_;
};

}  // namespace

RunPrediction predictRun(const std::string& parentsPath, const std::string& sonsPath) {
  RunPrediction p;
  CapturedConsole console;
  const std::string marker(COMMENT_MARKER);
  // The order of the program: parents read, sons read, then the table checks.
  const std::pair<const std::string*, const char*> files[] = {{&parentsPath, "parents.PAR"},
                                                              {&sonsPath, "sons.PRO"}};
  try {
    Data parents(parentsPath, MISSING_VALUE, marker);
    Data sons(sonsPath, MISSING_VALUE, marker);
    checkTables(parents.rows, sons.rows);
    p.offspring = sons.rows.size();
    // Each locus takes two columns, so a row of 20 gives 10 loci.
    p.loci = sons.rows.front().size() / 2;
    p.mothers = static_cast<std::size_t>(contmadres(parents.rows));
    p.fathers = parents.rows.size() - p.mothers;
  } catch (const RunStopped&) {
    p.stops = true;
    p.message = console.text();
    for (const auto& [path, name] : files) {
      // The message holds the path the caller gave; it is replaced by the one for parentage's own
      // file name.
      if (p.message == notFoundMessage(*path)) p.message = notFoundMessage(name);
    }
  }
  return p;
}

std::string predictionLine(const RunPrediction& p) {
  if (p.stops) {
    std::string message = p.message;
    if (!message.empty() && message.back() == '\n') message.pop_back();
    return "parentage would stop: " + message;
  }
  return "parentage would run: " + std::to_string(p.offspring) + " offspring, " +
         std::to_string(p.mothers) + " mothers, " + std::to_string(p.fathers) + " fathers, " +
         std::to_string(p.loci) + " loci";
}
