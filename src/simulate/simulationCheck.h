#pragma once

// What keeps a simulation from running, checked before anything is drawn or written.

#include <optional>
#include <string>
#include <vector>

#include "simulate/simulation.h"

// What keeps a simulation from running: the option at fault (empty when the parents table is)
// and the message, which names it.
struct SimulationProblem {
  std::string option;
  std::string text;
};

// Nullopt when the options can run; otherwise the first fault.
std::optional<SimulationProblem> simulationProblem(const SimulationOptions& options);

// The table rows of a user's parents file, checked for the simulator with the program's row
// checks, the first row giving the loci: an odd width of at least 3, no row shorter than the
// first, valid identifiers, mothers first. Empty when fine, else the problem. parentTableOf cuts
// longer rows to the first row's width.
std::string parentTableProblem(const std::vector<std::vector<int>>& rows);
ParentTable parentTableOf(std::vector<std::vector<int>> rows);
