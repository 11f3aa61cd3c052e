// The ceiling of best's accuracy on a simulated cohort: every offspring's likeliest explanation
// under the simulator's own model, told what the simulator knows (its allele pools' true
// frequencies, its one-step error rate, its unsampled shares, its null alleles), each offspring
// scored alone.
//
//   best-ceiling --seed S --offspring N --mothers M --fathers F --loci L --alleles A-B
//                --error E --missing P [--unsampled-mothers U] [--unsampled-fathers U] [--sibs K]
//                [--unsampled-sibs S]
//                [--null-loci K --null F] [--gross G]
//
// The options are simulate's, so the cohort is the one simulate writes with them. Prints one
// tab-separated line: exact, wrong, partial (as score counts best.tsv), the offspring whose
// likeliest explanation has a posterior of at least 0.95, and the realised error rate (the share
// of the written alleles that were misread).

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "assign/cohort.h"
#include "decide/truthScore.h"
#include "input/data.h"
#include "model/genotype.h"
#include "model/parallel.h"
#include "simulate/allelePool.h"
#include "simulate/simulation.h"
#include "simulate/simulationCheck.h"
#include "stats/bestTrio.h"
#include "stats/calibration.h"

namespace {

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "best-ceiling: " << why << '\n';
  std::exit(2);
}

double number(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) usage("not a number: " + text);
  return value;
}

SimulationOptions optionsOf(int argc, char** argv) {
  std::map<std::string, std::string> given;
  for (int i = 1; i + 1 < argc; i += 2) given[argv[i]] = argv[i + 1];
  if (argc % 2 != 1) usage("options come in pairs");
  SimulationOptions o;
  const auto take = [&](const char* name, auto& field) {
    const auto it = given.find(name);
    if (it == given.end()) return;
    field = static_cast<std::remove_reference_t<decltype(field)>>(number(it->second));
    given.erase(it);
  };
  take("--seed", o.seed);
  take("--offspring", o.offspring);
  take("--mothers", o.mothers);
  take("--fathers", o.fathers);
  take("--loci", o.loci);
  take("--error", o.error);
  take("--gross", o.gross);
  take("--missing", o.missing);
  take("--unsampled-mothers", o.unsampledMothers);
  take("--unsampled-fathers", o.unsampledFathers);
  take("--sibs", o.sibs);
  take("--unsampled-sibs", o.unsampledSibs);
  int nullLoci = 0;
  double nullFrequency = 0;
  take("--null-loci", nullLoci);
  take("--null", nullFrequency);
  o.nulls.assign(static_cast<std::size_t>(std::max(nullLoci, 0)), nullFrequency);
  if (const auto it = given.find("--alleles"); it != given.end()) {
    const std::size_t dash = it->second.find('-');
    o.allelesMin = static_cast<int>(number(it->second.substr(0, dash)));
    o.allelesMax = dash == std::string::npos
                       ? o.allelesMin
                       : static_cast<int>(number(it->second.substr(dash + 1)));
    given.erase(it);
  }
  if (!given.empty()) usage("unknown option " + given.begin()->first);
  if (const std::optional<Problem> problem = simulationProblem(o)) usage(problem->text);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const SimulationOptions options = optionsOf(argc, argv);
  std::istringstream nothing;
  Data parents(nothing, MISSING_VALUE, std::string(COMMENT_MARKER));
  Data sons(nothing, MISSING_VALUE, std::string(COMMENT_MARKER));
  std::vector<Trio> truth;
  const auto rowOf = [](Data& data, const std::vector<int>& alleles) -> std::vector<int>& {
    std::vector<int>& row = data.rows.emplace_back(alleles);
    data.rowHasMissing.push_back(std::find(row.begin(), row.end(), MISSING_VALUE) != row.end());
    return row;
  };
  CohortSink sink;
  sink.parent = [&](const std::vector<int>& alleles, int id) {
    rowOf(parents, alleles).push_back(id);
  };
  sink.son = [&](const std::vector<int>& alleles, const Trio& parentage) {
    rowOf(sons, alleles);
    truth.push_back(parentage);
  };
  const TypingCounts typing = simulate(options, sink);
  const Cohort cohort = makeCohort(parents, sons, MISSING_VALUE);

  // The true frequencies; an allele only a misread made has none, but stays typable.
  const std::vector<AllelePool> pools = simulationPools(options);
  std::vector<LocusAlleles> loci = locusAlleles(parents.rows, sons.rows, cohort.nLoci);
  for (std::size_t k = 0; k < loci.size(); ++k) {
    const AllelePool& pool = pools[k];
    std::map<int, double> weight;
    for (const int a : loci[k].alleles) weight[a] = 0;
    for (std::size_t i = 0; i < pool.values.size(); ++i) {
      const std::uint64_t below = i == 0 ? 0 : pool.cumulative[i - 1];
      weight[pool.values[i]] = static_cast<double>(pool.cumulative[i] - below) /
                               static_cast<double>(pool.cumulative.back());
    }
    loci[k].alleles.clear();
    loci[k].frequency.clear();
    for (const auto& [allele, w] : weight) {
      loci[k].alleles.push_back(allele);
      loci[k].frequency.push_back(w);
    }
    loci[k].step = pool.step;
  }
  // The simulator's misread: one step up or down, and its gross share by frequency.
  ModelParameters truthModel;
  truthModel.error = options.error;
  truthModel.shiftShare = 1 - options.gross;
  truthModel.shiftDecay = 1e-12;
  truthModel.unsampledMothers = options.unsampledMothers;
  truthModel.unsampledFathers = options.unsampledFathers;
  // The simulator's sibs among the unsampled: relatives of a candidate.
  truthModel.relativeMothers = options.unsampledSibs;
  truthModel.relativeFathers = options.unsampledSibs;
  // The simulator's null alleles, known.
  truthModel.nulls = options.nulls;
  const ParentageModel model(std::move(loci), truthModel);
  const unsigned threads = threadCountFrom(std::getenv("PARENTAGE_THREADS"));
  const std::vector<BestRow> picks = bestAssignments(cohort, model, nullptr, threads);
  int confident = 0;
  for (const BestRow& a : picks) confident += a.posterior >= STRICT_SHARE;
  const BestCounts counts = scoreBest(picks, truth);
  const double realised =
      typing.reads == 0 ? 0
                        : static_cast<double>(typing.misreads) / static_cast<double>(typing.reads);
  std::cout << counts.exact << '\t' << counts.wrong << '\t' << counts.partial << '\t' << confident
            << '\t' << realised << '\n';
  return 0;
}
