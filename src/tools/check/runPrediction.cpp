#include "tools/check/runPrediction.h"

#include <cstdlib>

#include "input/data.h"
#include "input/tableChecks.h"
#include "model/parallel.h"
#include "model/stop.h"

RunPrediction predictRun(const std::optional<std::string>& parentsText,
                         const std::optional<std::string>& sonsText) {
  RunPrediction p;
  const std::string marker(COMMENT_MARKER);
  try {
    // The order of the program: parents read, sons read, then the table checks.
    if (!parentsText) stopRun(StopKind::fileNotFound, notFoundMessage(PARENTS_TABLE));
    // The program's own thread count, as its reading splits the same way.
    const unsigned threads = threadCountFrom(std::getenv("PARENTAGE_THREADS"));
    const Data parents = Data::fromText(*parentsText, MISSING_VALUE, marker, threads);
    if (!sonsText) stopRun(StopKind::fileNotFound, notFoundMessage(SONS_TABLE));
    const Data sons = Data::fromText(*sonsText, MISSING_VALUE, marker, threads);
    checkTables(parents.rows, sons.rows);
    p.offspring = sons.rows.size();
    p.loci = sons.rows.front().size() / 2;
    p.mothers = static_cast<std::size_t>(contmadres(parents.rows));
    p.fathers = parents.rows.size() - p.mothers;
  } catch (const RunStopped& stop) {
    p.stops = true;
    p.message = stop.message;
  }
  return p;
}

std::string predictionLine(const RunPrediction& p) {
  if (p.stops) {
    std::string message = p.message;
    if (!message.empty() && message.back() == '\n') message.pop_back();
    return "parentage would stop: " + message;
  }
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return "parentage would run: " + std::to_string(p.offspring) + " offspring, " +
         counted(p.mothers, "mother", "mothers") + ", " + counted(p.fathers, "father", "fathers") +
         ", " + counted(p.loci, "locus", "loci");
}
