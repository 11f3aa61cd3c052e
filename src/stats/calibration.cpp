#include "stats/calibration.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/trioSearch.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/trios.h"
#include "simulate/simulation.h"

std::optional<double> thresholdFor(std::vector<std::pair<double, bool>> results, double share) {
  // Highest margin first; a margin shared by several results is taken whole.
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

std::string_view confidenceOf(const BestAssignment& assignment, const Thresholds& thresholds) {
  if (!assignment.isTrio()) return "";
  const double margin = assignment.margin();
  if (thresholds.strict && margin >= *thresholds.strict) return "strict";
  if (thresholds.relaxed && margin >= *thresholds.relaxed) return "relaxed";
  return "";
}

Calibration calibrate(const Data& parents, std::size_t mothers, const CalibrationOptions& options) {
  // The loci and the identifier: a row's extra columns mean nothing to the simulation.
  const std::size_t width = 2 * static_cast<std::size_t>(parents.nLoci);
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
  simulation.source = ParentSource::reuse;
  simulation.table = &table;
  simulation.offspring = options.offspring;
  simulation.error = options.model.error;
  simulation.shift = 1;
  simulation.missing = options.missing;
  simulation.unsampledMothers = options.unsampled;
  simulation.unsampledFathers = options.unsampled;

  // The simulated tables go through the reader's own rows, as the user's tables do.
  std::istringstream nothing;
  Data simParents(nothing, MISSING_VALUE, std::string(COMMENT_MARKER));
  Data simSons(nothing, MISSING_VALUE, std::string(COMMENT_MARKER));
  std::vector<Trio> truth;
  truth.reserve(static_cast<std::size_t>(options.offspring));
  const auto rowOf = [](Data& data, const std::vector<int>& alleles) -> std::vector<int>& {
    std::vector<int>& row = data.rows.emplace_back(alleles);
    data.rowHasMissing.push_back(std::find(row.begin(), row.end(), MISSING_VALUE) != row.end());
    return row;
  };
  CohortSink sink;
  // The parents come back in table order. A last column marks each as the cohort did, so that
  // the simulated cohort splits where the user's did whatever the identifiers say.
  std::size_t parentRow = 0;
  sink.parent = [&](const std::vector<int>& alleles, int id) {
    std::vector<int>& row = rowOf(simParents, alleles);
    row.push_back(id);
    row.push_back(parentRow++ < mothers ? 1 : MOTHER_ID_LIMIT);
  };
  sink.son = [&](const std::vector<int>& alleles, const Trio& parentage) {
    rowOf(simSons, alleles);
    truth.push_back(parentage);
  };
  Calibration calibration;
  calibration.problem = simulationProblem(simulation);
  if (!calibration.problem.empty()) return calibration;
  simulate(simulation, sink);

  const Cohort cohort = makeCohort(simParents, simSons);
  const Classification classes = classifyCohort(cohort, options.radius, options.threads);
  const Trios trios = findTrios(cohort, classes, options.threads);
  const Likelihood model = tableModel(simParents.rows, simSons.rows, cohort.nLoci, options.model);
  const std::vector<BestAssignment> assignments =
      bestAssignments(cohort, classes, trios, model, options.threads);
  std::vector<std::pair<double, bool>> results;
  results.reserve(assignments.size());
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    const BestAssignment& best = assignments[i];
    if (!best.isTrio()) {
      ++calibration.unassigned;
      continue;
    }
    const bool exact = best.mother == truth[i].mother && best.father == truth[i].father;
    ++(exact ? calibration.exact : calibration.wrong);
    results.emplace_back(best.margin(), exact);
    if (!calibration.lowest || best.margin() < *calibration.lowest) {
      calibration.lowest = best.margin();
    }
  }
  calibration.thresholds.strict = thresholdFor(results, STRICT_SHARE);
  calibration.thresholds.relaxed = thresholdFor(results, RELAXED_SHARE);
  return calibration;
}
