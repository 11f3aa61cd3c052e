#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assign/cohort.h"
#include "input/data.h"

// Runs library code that reads the user's tables and stops the run on bad input. A stop's message
// is said through note, and the result is false; true when `read` returned.
// `file`, when given, is the one table `read` reads, and leads a message that does not name it.
bool readOrReport(std::string_view command, const std::function<void()>& read,
                  std::string_view file = {});

// parents.PAR and sons.PRO of the working directory, read and checked as `parentage` reads them.
struct InputTables {
  std::unique_ptr<Data> parents;
  std::unique_ptr<Data> sons;  // the cohort points into it
  Cohort cohort;
};

// Sets valoresperdidos. Absent after readOrReport has written the stop's message.
std::optional<InputTables> readInputTables(std::string_view command, unsigned threads = 1);

// "parents.PAR, sons.PRO: locus K holds N distinct alleles, ..." when a locus of the tables is past
// what the parentage model and the panel's tables hold (tooManyAlleles); empty otherwise.
std::string allelesProblem(const Data& parents, const Data& sons, std::size_t nLoci);
