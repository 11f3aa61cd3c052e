#pragma once

// A simulation as the three files parentage and score read: in memory, or written into a folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "model/problem.h"
#include "simulate/simulation.h"

// The bytes of parents.PAR, sons.PRO and truth.tsv, and what the typing did. A non-empty
// `provenance` becomes the first line, a comment, of both tables.
struct CohortText {
  std::string parents;
  std::string sons;
  std::string truth;
  TypingCounts typing;
  std::string ids;  // with sites: ids.tsv naming everyone (M1, F2000, O1) with its site's group
};
CohortText simulateText(const SimulationOptions& options, const std::string& provenance = "");

// About how many bytes the three files of a simulation take, written with `provenance` (a
// little more, not less, for the usual allele sizes): every allele at the width of the largest,
// every identifier at the width of the largest. Needs simulationProblem(options) empty.
std::uintmax_t simulationBytes(const SimulationOptions& options, const std::string& provenance);

// Writes the same bytes as simulateText into DIR/parents.PAR, DIR/sons.PRO and DIR/truth.tsv
// (and DIR/ids.tsv with sites),
// without holding the tables in memory. Creates DIR. Returns the problem naming a file that can
// not be written, and then leaves the three files as they were (see commitTogether), or nullopt.
std::optional<Problem> writeSimulation(const SimulationOptions& options,
                                       const std::filesystem::path& dir,
                                       const std::string& provenance = "");
