#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/bestTable.h"
#include "tools/command.h"

struct BestOptions {
  std::optional<int> radius;  // absent: every candidate can be the answer
  // A number, or "auto" for an EM estimate; an empty share falls back on `unsampled`.
  std::string error = "auto";
  std::string unsampled = "auto";
  std::string unsampledMothers;
  std::string unsampledFathers;
  std::optional<int> step;     // absent: each locus's commonest neighbour difference
  std::string nulls = "auto";  // auto: loci's null-allele estimates in the model; off: none
  // Simulated offspring; 0: the nominal thresholds, unchecked. Absent: 10000, or with
  // `parameters` the thresholds of that run.
  std::optional<int> calibrate;
  std::uint64_t seed = 1;  // of the calibration
  std::string ids;         // ids.tsv; empty: no name columns
  std::string groups;      // id, group by name (needs ids); empty: ids.tsv's group column if any
  std::string born;        // id, born by name (needs ids); empty: ids.tsv's born column if any
  bool selfing = false;    // an adult of unknown sex may be both parents of an offspring
  int minAge = 1;          // with ids.tsv's birth years: a candidate's least age at the birth
  std::string out = std::string(BEST_FILE);
  // Another run's account (best.log): its radius, parameters and thresholds, with no EM.
  std::string parameters;
  // on: the families of the unsampled parents (stats/families.h), unsampled.tsv beside the table
  std::string families = "off";
  std::string shard;              // "K/N": the K-th of N slices of sons.PRO; empty: all of it
  std::string known;              // known.tsv, the recorded parents; empty: none
  bool knownUnsampled = false;    // a recorded parent the tables lack is one never typed
  std::string mislabel = "auto";  // the share of wrong records, or auto (EM)
};

inline constexpr int DEFAULT_CALIBRATION = 10000;

// Reads parents.PAR and sons.PRO in the working directory and writes every offspring's likeliest
// explanation to options.out, and best's account of it (accountPath) beside it, together.
// Messages on standard error.
int runBest(const BestOptions& options, const RunContext& context);

void addBestCommand(CLI::App& app, CommandRun& run);
