/*
 * Runs the parentage search at several radii, counts the trios found at each and suggests a
 * radius. radiiProblem turns the --radii text into a sorted list without duplicates, and runSweep
 * checks the other options, reads the tables and passes the list to sweepRadii. Each result is
 * reduced to a SweepRow by a callback, and these rows feed the choice of radius, the chart and the
 * printed table. The truth and best flags must mean the same at each of these stages, because they
 * decide which counts are filled, charted and printed.
 */
#include "tools/sweep.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

#include "decide/radiusChoice.h"
#include "decide/radiusSweep.h"
#include "formats/inputError.h"
#include "formats/outputFile.h"
#include "formats/textFile.h"
#include "formats/truth.h"
#include "input/data.h"
#include "model/genotype.h"
#include "model/parallel.h"
#include "plot/png.h"
#include "plot/svgPlot.h"
#include "report/text.h"
#include "tools/libraryInput.h"
#include "tools/textTable.h"

namespace {

constexpr std::string_view COMMAND = "sweep";
// Each radius is a full search; a list longer than this is a typo rather than a plan.
constexpr std::size_t MAX_RADII = 200;

// 010: as an option it is refused, so in a list too.
bool zeroLed(std::string_view number) {
  // True for "010" and "00", false for a plain "0", which is a valid radius. Text with other
  // characters, such as "0x1", is left for the number parser to judge.
  return number.size() > 1 && number.front() == '0' &&
         number.find_first_not_of("0123456789") == std::string_view::npos;
}

// No value for text that is no int or for one below 0. The sign matters in ranges: "1--5" is split
// at its first dash and leaves "-5" as the upper end.
std::optional<int> radiusOf(std::string_view text) {
  std::optional<int> r = parseDecimalInt(text);
  if (r && *r < 0) return std::nullopt;
  return r;
}

// One header row, then one row for each radius, all as text so that either table layout can print
// it. The two flags add cells to the header and to the rows alike; a new column needs its name and
// its value at the same position.
std::vector<std::vector<std::string>> tableOf(const std::vector<SweepRow>& rows, bool truth,
                                              bool best) {
  std::vector<std::vector<std::string>> table;
  std::vector<std::string> header = {"radius",
                                     "no_trio",
                                     "one_trio",
                                     "several_trios",
                                     "trios",
                                     "trios_per_offspring",
                                     "candidates_per_offspring"};
  if (truth) {
    header.insert(header.end(), {"true_listed", "true_only", "none_true", "sampled_no_trio",
                                 "unsampled_with_trio", "unsampled_no_trio"});
  }
  if (best) {
    header.insert(header.end(), {"best_exact", "best_wrong", "best_partial", "best_trio_exact",
                                 "best_partial_rows", "best_partial_right"});
  }
  table.push_back(header);
  for (const SweepRow& r : rows) {
    // A double, so that the means below aren't cut to whole numbers: 150 trios for 60 offspring
    // print as 2.50.
    const double n = r.counts.offspring;
    std::vector<std::string> row = {std::to_string(r.radius),
                                    std::to_string(r.counts.noTrio),
                                    std::to_string(r.counts.oneTrio),
                                    std::to_string(r.counts.severalTrios),
                                    std::to_string(r.counts.trios),
                                    fixed(static_cast<double>(r.counts.trios) / n, 2),
                                    fixed(static_cast<double>(r.candidates) / n, 2)};
    if (truth) {
      const TruthCounts& t = r.truth;
      // In the order of the header names added for `truth` above; nothing else ties a number to
      // its column.
      for (const int v :
           {t.listed, t.only, t.noneTrue, t.noTrio, t.unsampledWithTrio, t.unsampledNoTrio}) {
        row.push_back(std::to_string(v));
      }
    }
    if (best) {
      const BestCounts& b = r.best;
      for (const int v :
           {b.exact, b.wrong, b.partial, b.trioExact, b.partialRows, b.partialRight}) {
        row.push_back(std::to_string(v));
      }
    }
    table.push_back(std::move(row));
  }
  return table;
}

// Three panels: offspring by trios found (shares of all offspring); with a truth, the true trio
// found (shares of the offspring with both parents sampled, the denominator of the suggestion's
// sentence); trios per offspring, on a scale of its own.
LineChart chartOf(const std::vector<SweepRow>& rows, bool truth, bool best,
                  const RadiusChoice& choice) {
  LineChart chart;
  // Needs at least one row. runSweep counts each radius over the same offspring, so the first
  // row's number serves for the whole chart.
  const int n = rows.front().counts.offspring;
  chart.title = "Trios by radius, " + std::to_string(n) + " offspring";
  chart.xLabel = "radius";
  chart.marked = choice.radius;
  chart.markedLabel = "suggested radius " + std::to_string(choice.radius);
  PlotPanel found{"% of all " + std::to_string(n) + " offspring",
                  {{"at least one trio", {}}, {"one trio", {}}, {"two or more trios", {}}},
                  100};
  const int sampled = truth ? rows.front().truth.sampled : 0;
  PlotPanel right{"% of the " + std::to_string(sampled) + " offspring with both parents sampled",
                  {{"true trio listed", {}}, {"true trio the only trio", {}}},
                  100};
  // Series 2 exists only with `best`; the loop below tests the same flag before it fills that
  // series.
  if (best) right.series.push_back({"best trio true", {}});
  PlotPanel perOffspring{"trios per offspring (mean of " + std::to_string(n) + ")",
                         {{"trios per offspring", {}}}};
  for (const SweepRow& r : rows) {
    chart.x.push_back(r.radius);
    const double all = 100.0 / n;
    // "At least one" is the sum of the other two series: with 200 offspring, 90 with one trio and
    // 30 with several, the three points are 60, 45 and 15 percent.
    found.series[0].y.push_back((r.counts.oneTrio + r.counts.severalTrios) * all);
    found.series[1].y.push_back(r.counts.oneTrio * all);
    found.series[2].y.push_back(r.counts.severalTrios * all);
    if (truth) {
      // With no offspring whose parents are both sampled, the share is 0 and the lines lie flat at
      // 0, instead of a division by zero.
      const double share = sampled > 0 ? 100.0 / sampled : 0;
      right.series[0].y.push_back(r.truth.listed * share);
      right.series[1].y.push_back(r.truth.only * share);
      if (best) right.series[2].y.push_back(r.best.trioExact * share);
    }
    perOffspring.series[0].y.push_back(static_cast<double>(r.counts.trios) / n);
  }
  chart.panels.push_back(std::move(found));
  // The panel is built either way but joins the chart only with a truth; without one its series
  // hold no points.
  if (truth) chart.panels.push_back(std::move(right));
  chart.panels.push_back(std::move(perOffspring));
  return chart;
}

}  // namespace

// Returns nullopt with `radii` filled, ascending and without duplicates: "4,0-10:5" gives 0, 4, 5,
// 10. After a problem `radii` may hold the items read so far and is not to be used.
std::optional<Problem> radiiProblem(const std::string& list, std::vector<int>& radii) {
  radii.clear();
  if (list.empty()) return Problem{"no radius"};
  std::string_view rest = list;
  // Ends after an item with no comma behind it, not when `rest` is empty, so the empty item after
  // the comma of "0,2," is still examined.
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const std::string quoted = "'" + std::string(item) + "'";
    const std::size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      if (zeroLed(item)) return Problem{notDecimal(item)};
      const std::optional<int> r = radiusOf(item);
      if (!r)
        return Problem{item.empty() ? "an empty item" : quoted + " is no radius of 0 or more"};
      radii.push_back(*r);
    } else {
      const std::size_t colon = item.find(':');
      const std::optional<int> from = radiusOf(item.substr(0, dash));
      // Without a colon the length wraps to a huge number, which substr cuts at the end of the
      // item: "0-10" gives "10", as does "0-10:2" with its colon.
      const std::optional<int> to = radiusOf(item.substr(dash + 1, colon - dash - 1));
      // Read as a plain int, not with radiusOf, so that a step too small gets its own message
      // below.
      const std::optional<int> step =
          colon == std::string_view::npos ? 1 : parseDecimalInt(item.substr(colon + 1));
      // Comes before the test for unreadable numbers, so that a number with a leading zero is
      // named as such. Without a colon, std::min makes the third piece start at the item's end,
      // which gives an empty text that zeroLed lets pass.
      for (const std::string_view number :
           {item.substr(0, dash), item.substr(dash + 1, colon - dash - 1),
            item.substr(std::min(colon, item.size() - 1) + 1)}) {
        if (zeroLed(number)) return Problem{notDecimal(number)};
      }
      if (!from || !to || !step) return Problem{quoted + " is no range FROM-TO or FROM-TO:STEP"};
      if (*step < 1) return Problem{quoted + " has a step below 1"};
      if (*to < *from) return Problem{quoted + " runs downwards"};
      // The upper end is included only when a step lands on it: 0-10:4 gives 0, 4, 8. The long
      // long keeps the last addition from overflowing near the largest int, and the size test
      // stops a range such as 0-2000000000 at one radius over the limit.
      for (long long r = *from; r <= *to && radii.size() <= MAX_RADII; r += *step) {
        radii.push_back(static_cast<int>(r));
      }
    }
    // Checked after each item and before duplicates are removed, so repeated radii count towards
    // the limit.
    if (radii.size() > MAX_RADII)
      return Problem{"more than " + std::to_string(MAX_RADII) + " radii"};
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  // std::unique drops only equal neighbours, so the sort has to come first. A radius listed twice
  // would otherwise be searched and printed twice.
  std::sort(radii.begin(), radii.end());
  radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
  return std::nullopt;
}

// Whatever can be refused without a search is refused first: options, the chart's file and
// renderer, the truth and the tables. The chart is written before the table is printed, so a chart
// that fails leaves standard output empty.
int runSweep(const SweepOptions& o, const RunContext& context) {
  std::vector<int> radii;
  if (const std::optional<Problem> problem = radiiProblem(o.radii, radii)) {
    return fail(COMMAND, EXIT_USAGE,
                "--radii: " + problem->text + " (write radii of 0 or more as 0,2,4 or 0-10:2)");
  }
  // An option that was not given has no value; one given as an empty text does, and is refused
  // here.
  if (o.truth && o.truth->empty()) return fail(COMMAND, EXIT_USAGE, "--truth needs a file name");
  if (o.best && !o.truth) {
    return fail(COMMAND, EXIT_USAGE, "--best needs --truth: it counts exact best trios");
  }
  if (o.plot) {
    if (o.plot->empty()) return fail(COMMAND, EXIT_USAGE, "--plot needs a file name");
    const std::optional<Problem> problem = outputOverInput(
        "--plot", *o.plot,
        {std::string(PARENTS_TABLE), std::string(SONS_TABLE), o.truth.value_or("")});
    if (problem) return fail(COMMAND, EXIT_USAGE, problem->text);
    // Asked now, as is the renderer below, because learning it after the search would waste the
    // whole run.
    if (!canBeWritten(*o.plot)) return fail(COMMAND, EXIT_BAD_INPUT, cannotBeWritten(*o.plot));
    if (wantsPng(*o.plot) && pngRenderer(context.programPath).empty()) {
      return fail(COMMAND, EXIT_BAD_INPUT, noPngRenderer(*o.plot));
    }
  }
  std::vector<Trio> truth;
  if (o.truth) {
    try {
      truth = readTruth(*o.truth);
    } catch (const InputError& e) {
      return fail(COMMAND, EXIT_BAD_INPUT, e.what());
    }
  }
  const std::optional<InputTables> tables = readInputTables(COMMAND, context);
  if (!tables) return EXIT_BAD_INPUT;
  const std::size_t offspring = tables->sons->rows.size();
  if (o.truth) {
    // The truth is compared with the trios found, so its number of rows is checked against the
    // sons table before scoring.
    const std::optional<Problem> problem =
        truthSizeProblem(*o.truth, truth.size(), std::string(SONS_TABLE), offspring);
    if (problem) return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }
  std::vector<SweepRow> rows;
  {
    const ExplainOptions model;  // best's defaults
    // Called with the result of a radius; it keeps counts and not the trios themselves, so the
    // rows stay small however many trios a wide radius finds. The truth and best parts are filled
    // only when asked for, and hasTruth and hasBest record that.
    const auto collect = [&](const RadiusResult& result) {
      SweepRow& row = rows.emplace_back();
      row.radius = result.radius;
      row.candidates = result.candidates;
      row.counts = countTrios(result.trios, static_cast<int>(offspring));
      if (o.truth) {
        row.hasTruth = true;
        row.truth = scoreTrios(result.trios, truth);
      }
      if (o.best) {
        row.hasBest = true;
        row.best = scoreBest(result.best, truth);
      }
    };
    // A null model goes in when --best is absent; `collect` then leaves result.best alone.
    sweepRadii(*tables->parents, tables->cohort, radii, context.threads, collect,
               o.best ? &model : nullptr);
  }

  const bool withTruth = o.truth.has_value();
  const RadiusChoice choice = chooseRadius(rows);
  if (o.plot) {
    const std::string svg = svgDocument(svgLineChart(chartOf(rows, withTruth, o.best, choice)));
    std::optional<std::string> png;
    if (wantsPng(*o.plot)) {
      // Rendered in memory before the output file is touched, so a failed rendering writes no
      // chart.
      png = pngOf(svg, pngRenderer(context.programPath));
      if (!png)
        return fail(COMMAND, EXIT_BAD_INPUT, *o.plot + ": rsvg-convert could not render the chart");
    }
    const std::optional<Problem> plotProblem = writeWholeFile(*o.plot, png ? *png : svg);
    if (plotProblem) return fail(COMMAND, EXIT_BAD_INPUT, plotProblem->text);
  }
  const std::vector<std::vector<std::string>> table = tableOf(rows, withTruth, o.best);
  std::cout << (o.tsv ? tsvTable(table) : alignedTable(table));
  // Beside an aligned table the suggestion is part of the result; beside a tab-separated one,
  // which a script reads, it is a message.
  std::string suggestion =
      "suggested radius: " + std::to_string(choice.radius) + ": " + choice.reason + "\n";
  // Without a truth the rows hold no count of true trios, so the message shows how to get one from
  // a simulation of the same candidates.
  if (!withTruth) {
    suggestion +=
        "A simulation of your own candidates answers better: parentage-tools simulate "
        "--reuse-parents parents.PAR --out sim --seed 1 --offspring N --error E, then "
        "sweep --truth truth.tsv in sim.\n";
  }
  if (o.tsv) {
    note(COMMAND, suggestion);
  } else {
    std::cout << '\n' << suggestion;
  }
  return EXIT_DONE;
}

// The closure's copy of the shared_ptr keeps the option values alive after this function returns,
// since CLI11 writes into them during parsing. The search itself starts when the caller invokes
// `run`.
void addSweepCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<SweepOptions>();
  CLI::App* c = app.add_subcommand(
      std::string(COMMAND),
      "Run parentage on the working directory's tables at several radii and count the trios");
  c->add_option("--radii", options->radii, "radii: 0,2,4,6,8 or 0-10:2")->required();
  c->add_option("--truth", options->truth, "truth.tsv of a simulated cohort: adds score's counts");
  c->add_option("--plot", options->plot,
                "chart of the shares of offspring by radius: SVG, or PNG for a .png name");
  // Parsed without regard to --truth; runSweep is where --best alone is refused.
  c->add_flag("--best", options->best,
              "with --truth: also count the best trios, as best picks them");
  c->add_flag("--tsv", options->tsv, "tab-separated table; the suggestion goes to standard error");
  c->callback([&run, options] {
    run = [options](const RunContext& context) { return runSweep(*options, context); };
  });
}
