#pragma once

// What keeps a simulation from running, checked before anything is drawn or written.

#include <optional>
#include <string>
#include <vector>

#include "model/problem.h"
#include "simulate/simulation.h"

// Nullopt when the options can run; otherwise the first fault, with the option at fault (none
// when the parents table is).
std::optional<Problem> simulationProblem(const SimulationOptions& options);

// The table rows of a user's parents file, checked for the simulator with the program's row
// checks, the first row giving the loci: an odd width of at least 3, no row shorter than the
// first, valid identifiers, mothers first. Nullopt when fine, else the problem. parentTableOf cuts
// longer rows to the first row's width.
std::optional<Problem> parentTableProblem(const std::vector<std::vector<int>>& rows);
ParentTable parentTableOf(std::vector<std::vector<int>> rows);
