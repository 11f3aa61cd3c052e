/*
 * Passes two texts through parentage's own input reading and turns the outcome, either counts or a
 * stop message, into one line of text.
 */
#include "tools/check/runPrediction.h"

#include "model/stop.h"
#include "tools/libraryInput.h"

RunPrediction predictRun(const std::optional<std::string>& parentsText,
                         const std::optional<std::string>& sonsText, const RunContext& context) {
  RunPrediction p;
  try {
    const TableTexts texts{&parentsText, &sonsText};
    const InputTables tables = inputTables(context, &texts);
    p.offspring = tables.sons->rows.size();
    p.loci = tables.cohort.nLoci;
    p.mothers = tables.cohort.mothers;
    p.fathers = tables.cohort.parents.size() - p.mothers;
  } catch (const RunStopped& stop) {
    // A stop arrives as an exception out of inputTables, before any count is assigned, so the
    // counts stay 0 and only the message means anything.
    p.stops = true;
    p.message = stop.message;
  }
  return p;
}

std::string predictionLine(const RunPrediction& p) {
  if (p.stops) {
    std::string message = p.message;
    // Only one line end is dropped, as the result is a single line to which the caller adds its
    // own.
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
