#include "stats/calibration.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "assign/cohort.h"
#include "input/data.h"
#include "simulate/simulation.h"
#include "simulate/simulationCheck.h"
#include "stats/explainCohort.h"

std::optional<double> thresholdFor(std::vector<std::pair<double, bool>> results, double share) {
  // Highest value first; a value shared by several results is taken whole.
  std::sort(results.begin(), results.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::optional<double> threshold;
  std::size_t exact = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    exact += results[i].second;
    const bool groupEnds = i + 1 == results.size() || results[i + 1].first != results[i].first;
    if (groupEnds && static_cast<double>(exact) >= share * static_cast<double>(i + 1)) {
      threshold = results[i].first;
    }
  }
  return threshold;
}

LevelCheck checkLevel(const std::vector<std::pair<double, bool>>& results, double promise) {
  LevelCheck level;
  level.promise = promise;
  std::vector<std::pair<double, bool>> above;
  for (const auto& r : results) {
    if (r.first < promise) continue;
    above.push_back(r);
    ++level.rows;
    level.exact += r.second;
  }
  // With no row to check, the promise stands untested.
  if (level.rows == 0 ||
      static_cast<double>(level.exact) >= promise * static_cast<double>(level.rows)) {
    level.threshold = promise;
  } else {
    // Raised to the lowest posterior whose rows keep the promise.
    level.threshold = thresholdFor(std::move(above), promise);
  }
  if (level.threshold) {
    for (const auto& r : results) {
      if (r.first < *level.threshold) continue;
      ++level.rowsAtThreshold;
      level.exactAtThreshold += r.second;
    }
  }
  return level;
}

Calibration calibrate(const Data& parents, std::size_t nLoci, std::size_t mothers,
                      const CalibrationOptions& options) {
  // The loci and the identifier: a row's extra columns mean nothing to the simulation.
  const std::size_t width = 2 * nLoci;
  std::vector<std::vector<int>> rows;
  rows.reserve(parents.rows.size());
  for (const std::vector<int>& row : parents.rows) {
    std::vector<int>& kept =
        rows.emplace_back(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(width));
    kept.push_back(row[width]);
  }
  ParentTable table = parentTableOf(std::move(rows));
  table.mothers = static_cast<int>(mothers);
  SimulationOptions simulation;
  simulation.seed = options.seed;
  // New candidates like the table's, so that their typing errors are known and simulated too.
  simulation.source = ParentSource::like;
  simulation.table = &table;
  simulation.offspring = options.offspring;
  const ModelParameters& drawn = options.truth ? *options.truth : options.parameters;
  simulation.error = drawn.error;
  simulation.shift = 1;
  // The gross share of the misreads as estimated; the shifts one step, the commonest.
  simulation.gross = 1 - drawn.shiftShare;
  simulation.missing = options.missing;
  simulation.unsampledMothers = drawn.unsampledMothers;
  simulation.unsampledFathers = drawn.unsampledFathers;
  // Some unsampled parents are sibs of candidates, at the share estimated for the two sides.
  simulation.unsampledSibs = 0.5 * (drawn.relativeMothers + drawn.relativeFathers);
  // The model's null alleles are simulated too, so that its thresholds are checked on them.
  simulation.nulls = options.parameters.nulls;

  // The simulated tables become tables as the user's are, flagged as the reader flags rows.
  std::vector<std::vector<int>> parentRows;
  std::vector<std::vector<int>> sonRows;
  sonRows.reserve(static_cast<std::size_t>(options.offspring));
  std::vector<Trio> truth;
  truth.reserve(static_cast<std::size_t>(options.offspring));
  CohortSink sink;
  // The parents come back in table order. A last column marks each as the cohort did, so that
  // the simulated cohort splits where the user's did whatever the identifiers say.
  std::size_t parentRow = 0;
  sink.parent = [&](const std::vector<int>& alleles, int id) {
    std::vector<int>& row = parentRows.emplace_back(alleles);
    row.push_back(id);
    row.push_back(parentRow++ < mothers ? 1 : MOTHER_ID_LIMIT);
  };
  sink.son = [&](const std::vector<int>& alleles, const Trio& parentage) {
    sonRows.push_back(alleles);
    truth.push_back(parentage);
  };
  Calibration calibration;
  if (std::optional<Problem> problem = simulationProblem(simulation)) {
    calibration.problem = std::move(problem);
    return calibration;
  }
  simulate(simulation, sink);

  const Data simParents = Data::fromRows(std::move(parentRows), MISSING_VALUE);
  const Data simSons = Data::fromRows(std::move(sonRows), MISSING_VALUE);
  const Cohort cohort = makeCohort(simParents, simSons, MISSING_VALUE);
  // Scored as the rows were: every parameter given, so nothing estimated, and the null alleles
  // simulated.
  ExplainOptions scoring;
  scoring.model.step = options.step;
  scoring.model.error = options.parameters.error;
  scoring.model.shiftShare = options.parameters.shiftShare;
  scoring.model.shiftDecay = options.parameters.shiftDecay;
  scoring.model.unsampledMothers = options.parameters.unsampledMothers;
  scoring.model.unsampledFathers = options.parameters.unsampledFathers;
  scoring.model.relativeMothers = options.parameters.relativeMothers;
  scoring.model.relativeFathers = options.parameters.relativeFathers;
  scoring.model.nulls = options.parameters.nulls;
  scoring.estimateNulls = false;
  const std::vector<BestRow> assignments =
      explainCohort(simParents, cohort, scoring, options.radius, options.threads).assignments;
  std::vector<std::pair<double, bool>> results;
  results.reserve(assignments.size());
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    const BestRow& best = assignments[i];
    const bool exact = best.mother == truth[i].mother && best.father == truth[i].father;
    calibration.exact += exact;
    // A row whose likeliest explanation lies outside the radius is given no level.
    if (!best.outsideRadius) results.emplace_back(best.posterior, exact);
  }
  calibration.rows = assignments.size();
  calibration.strict = checkLevel(results, STRICT_SHARE);
  calibration.relaxed = checkLevel(results, RELAXED_SHARE);
  calibration.thresholds.strict = calibration.strict.threshold;
  calibration.thresholds.relaxed = calibration.relaxed.threshold;
  return calibration;
}
