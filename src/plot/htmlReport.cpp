/*
 * Builds the whole report page as one string from rows and tables the caller has already read.
 * htmlReport counts the assignments once, then appends the sections one after another; each
 * section function returns a finished piece of markup and leaves no state behind for the next.
 * Text taken from the input goes through markupEscaped before it joins the markup, while numbers
 * and fixed labels go in as they are. The lists of offspring share one header and one row
 * function, and the script at the end of the page works on the longest of those lists by its
 * element id.
 */
#include "plot/htmlReport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <type_traits>
#include <unordered_map>

#include "formats/ids.h"
#include "formats/lociTable.h"
#include "plot/svgPlot.h"
#include "report/text.h"

namespace {

// Phone first: one column, tables that scroll sideways inside their box rather than widening
// the page; in print, no scrolling boxes and no section split across a page where it fits.
constexpr std::string_view STYLE = R"(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0; font: 16px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif;
       color: #1a1a1a; background: #fff; }
main { max-width: 78rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.6rem; margin: 0.5rem 0; }
h2 { font-size: 1.25rem; margin: 2rem 0 0.5rem; border-bottom: 2px solid #332288; }
p.lead { color: #444; margin-top: 0; }
nav { display: flex; flex-wrap: wrap; gap: 0.25rem 1rem; }
nav a { white-space: nowrap; }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; max-width: 100%; }
.chart svg { min-width: 640px; }
p.doubt { font-size: 1.1rem; background: #f2f2f6; padding: 0.5rem 0.75rem; }
table#loci { font-size: 0.78rem; }
table#loci th, table#loci td { padding: 0.15rem 0.25rem; }
table#loci td { white-space: nowrap; }
td.pair { white-space: nowrap; }
th.why, td.why { min-width: 18rem; }
th button { font: inherit; border: 0; background: none; padding: 0; cursor: pointer; }
#everyone-filter { font: inherit; padding: 0.25rem; margin: 0.25rem 0; width: 26rem;
                   max-width: 100%; }
table { border-collapse: collapse; margin: 0.5rem 0; font-variant-numeric: tabular-nums; }
th, td { padding: 0.25rem 0.6rem; border-bottom: 1px solid #ddd; text-align: left;
         vertical-align: top; }
th { background: #f2f2f6; }
td.n, th.n { text-align: right; }
tr.flagged td { background: #fde8d8; }
tr.combined td { font-weight: 600; border-top: 2px solid #999; }
tr.flagged td:first-child { border-left: 4px solid #D55E00; }
.note { color: #555; font-size: 0.9rem; }
figure { margin: 0.5rem 0; }
figure svg { width: 100%; height: auto; max-width: 760px; display: block; }
@media (max-width: 700px) { main { padding: 0.5rem; } }
figcaption { color: #555; font-size: 0.9rem; }
@media print {
  body { font-size: 11pt; }
  main { max-width: none; padding: 0; }
  nav { display: none; }
  .scroll { overflow: visible; }
  section { break-inside: avoid-page; }
  h2 { break-after: avoid-page; }
  tr { break-inside: avoid; }
  table#loci { font-size: 6.5pt; }
  .chart svg { min-width: 0; }
  #everyone-filter { display: none; }
}
)";

// A whole of 0 gives a dash instead of a division by zero. The factor 100.0 comes first so that
// the division is not an integer one: 1 of 8 becomes 100.0 / 8 = 12.5.
std::string share(int part, int whole) {
  return whole > 0 ? fixed(100.0 * part / whole, 1) + "%" : "-";
}

// The id goes into the attribute as given, so a caller that builds one from input text must escape
// it first, as assignmentsSection does.
std::string numberCell(const std::string& id, long long value) {
  return "<td class=\"n\" id=\"" + id + "\">" + std::to_string(value) + "</td>";
}

// When there is a table of names it has the last word: a number it lacks gets no name, even if
// `fromBest` holds one. `fromBest` counts only without such a table. The result is raw text, not
// yet escaped.
std::string nameOf(const ReportContents& c, Role role, int number, const std::string& fromBest) {
  if (number == 0) return "";
  if (c.names != nullptr) {
    const std::string* name = c.names->find(role, number);
    return name != nullptr ? *name : "";
  }
  return fromBest;
}

// "F-17 (1893)" or "1893"; empty for no parent.
std::string who(const ReportContents& c, Role role, int number, const std::string& fromBest) {
  if (number == 0) return "";
  const std::string name = nameOf(c, role, number, fromBest);
  // The name is escaped here, so callers insert the result as it is; escaping it again would show
  // the entities on the page.
  return name.empty() ? std::to_string(number)
                      : markupEscaped(name) + " (" + std::to_string(number) + ")";
}

// Two significant digits: a runner-up's posterior is often far below 0.001.
std::string significant(double x) {
  // 0.000123 gives "0.00012" and 0.0000123 gives "1.2e-05"; either form is far shorter than the
  // buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%.2g", x);
  return text;
}

// The runner-up as "mother x father", a side not sampled as "-"; empty without one.
std::string runnerUp(const ReportContents& c, const BestRow& r) {
  // The posterior decides whether there is a runner-up. The parents' numbers cannot, since a 0
  // stands for a side not sampled.
  if (!r.runnerUpPosterior) return "";
  // `who` returns nothing for 0, which would leave one side of the cross blank, so the dash is put
  // in before it is asked. No name from the row is passed along: without a table of names the
  // number stands alone.
  const auto side = [&](Role role, int number) {
    return number == 0 ? std::string("-") : who(c, role, number, "");
  };
  return side(Role::mother, r.runnerUpMother) + " &times; " + side(Role::father, r.runnerUpFather) +
         " (" + significant(*r.runnerUpPosterior) + ")";
}

std::string levelName(const std::string& level) { return level.empty() ? "none" : level; }

// A missing value leaves the cell empty, which the page's script sorts below every number.
std::string optionalNumber(const std::optional<double>& value, int decimals) {
  return value ? fixed(*value, decimals) : "";
}

// Sort key for the levels in countAssignments: strict, relaxed, then any other name, and rows
// without a level last. Other names share rank 2, so their order among themselves is up to the
// caller's sort.
int confidenceRank(const std::string& level) {
  if (level == "strict") return 0;
  if (level == "relaxed") return 1;
  return level.empty() ? 3 : 2;
}

// Counts per confidence level over every row, split by the row's shape.
std::string doubtLine(const ReportContents& c) {
  // [level: strict, relaxed, none][shape: trio, one, none]
  int counts[3][3] = {};
  for (const BestRow& r : c.best.rows) {
    // Any level other than strict and relaxed falls into the last group, so that the nine counts
    // always add up to the number of rows printed at the end.
    const int level = r.confidence == "strict" ? 0 : r.confidence == "relaxed" ? 1 : 2;
    const int shape = r.isTrio() ? 0 : (r.mother != 0 || r.father != 0) ? 1 : 2;
    ++counts[level][shape];
  }
  // In each pair the first word goes into the element id and the second is shown. The order must
  // follow the indices given out above, or the counts would appear under the wrong words.
  const char* levels[][2] = {{"strict", "strict"}, {"relaxed", "relaxed"}, {"none", "no level"}};
  const char* shapes[][2] = {{"trio", "trio"}, {"one", "one parent"}, {"none", "none"}};
  std::string html = "<p class=\"doubt\" id=\"doubt\">";
  for (std::size_t l = 0; l < 3; ++l) {
    // The level's total gets an id such as top-strict, and each shape adds its own word to it, as
    // in top-strict-trio.
    const std::string id = std::string("top-") + levels[l][0];
    html += std::string(l == 0 ? "" : "; ") + "<b>" + levels[l][1] + "</b> <span id=\"" + id +
            "\">" + std::to_string(counts[l][0] + counts[l][1] + counts[l][2]) + "</span> (";
    for (std::size_t k = 0; k < 3; ++k) {
      html += std::string(k == 0 ? "" : ", ") + shapes[k][1] + " <span id=\"" + id + "-" +
              shapes[k][0] + "\">" + std::to_string(counts[l][k]) + "</span>";
    }
    html += ")";
  }
  return html + " of " + std::to_string(c.best.rows.size()) + " offspring.</p>\n";
}

// Facts without data are left out of this section, with the radius as the exception: its row is
// written in every case and says when there is none.
std::string runSection(const ReportContents& c) {
  std::string html = "<section id=\"run\">\n<h2>The run</h2>\n<div class=\"scroll\"><table>\n";
  // Label, id and value are inserted as given, so whatever comes from the input must be escaped in
  // the call. An empty id leaves the attribute out.
  const auto fact = [&](const std::string& label, const std::string& id, const std::string& value) {
    html += "<tr><th>" + label + "</th><td" + (id.empty() ? "" : " id=\"" + id + "\"") + ">" +
            value + "</td></tr>\n";
  };
  fact("folder", "", markupEscaped(c.folder));
  // Without the counts the rows are missing altogether, so that unknown numbers are not shown as
  // zeros.
  if (c.tables) {
    fact("offspring in sons.PRO", "run-offspring", std::to_string(c.tables->offspring));
    fact("candidate mothers in parents.PAR", "run-mothers", std::to_string(c.tables->mothers));
    fact("candidate fathers in parents.PAR", "run-fathers", std::to_string(c.tables->fathers));
    if (c.tables->unsexed > 0) {
      fact("of them, adults of unknown sex (one individual each)", "run-unsexed",
           std::to_string(c.tables->unsexed));
    }
    fact("loci", "run-loci", std::to_string(c.tables->loci));
  }
  // Three cases: a radius with its source, a source that explains why there is no radius, and
  // neither of the two, where the row says that no log was found to tell.
  fact("radius", "run-radius",
       c.radius ? std::to_string(*c.radius) + " <span class=\"note\">(from " +
                      markupEscaped(c.radiusSource) + ")</span>"
       : !c.radiusSource.empty()
           ? "none <span class=\"note\">(" + markupEscaped(c.radiusSource) + ")</span>"
           : "none recorded <span class=\"note\">(no best.log, Parent.out or Fam.out here)</span>");
  for (const auto& [parameter, value] : c.model)
    fact(markupEscaped(parameter), "", markupEscaped(value));
  // With best --known: how many rows keep their records and how many the data reject.
  int kept = 0;
  int rejected = 0;
  for (const BestRow& r : c.best.rows) {
    // A row whose knownKept is empty enters neither count. The inner conditional picks the counter
    // itself, not its value, so the increment lands in `kept` or `rejected`.
    if (r.knownKept) ++(*r.knownKept ? kept : rejected);
  }
  // Both counts at 0 mean that no row carries a verdict on recorded parents, and the line is
  // dropped.
  if (kept + rejected > 0) {
    fact("offspring with recorded parents: kept, rejected by the data", "run-known",
         "<span id=\"run-known-kept\">" + std::to_string(kept) +
             "</span>, <span id=\"run-known-rejected\">" + std::to_string(rejected) + "</span>");
  }
  fact("program", "", "parentage-tools " + markupEscaped(c.version));
  fact("report made", "", markupEscaped(c.generated));
  html += "</table></div>\n";
  if (!c.files.empty()) {
    html +=
        "<div class=\"scroll\"><table>\n<tr><th>file read</th><th class=\"n\">bytes</th>"
        "<th>last changed</th></tr>\n";
    for (const ReportFile& f : c.files) {
      html += "<tr><td>" + markupEscaped(f.name) + "</td><td class=\"n\">" +
              std::to_string(f.bytes) + "</td><td>" + markupEscaped(f.modified) + "</td></tr>\n";
    }
    html += "</table></div>\n";
  }
  if (!c.bestLog.empty()) {
    html += "<p>best's own account of its model and calibration:</p>\n<ul id=\"run-best-log\">\n";
    for (const std::string& line : c.bestLog) html += "<li>" + markupEscaped(line) + "</li>\n";
    html += "</ul>\n";
  }
  if (!c.lociModel.empty()) {
    // One line, not a table: the panel's own table follows with a row per locus.
    std::string alleles;
    // Counts how many loci use each step. Only the number of distinct steps and the first key are
    // used below.
    std::map<int, int> steps;
    for (const LocusModel& locus : c.lociModel) {
      alleles += (alleles.empty() ? "" : ", ") + std::to_string(locus.alleles);
      ++steps[locus.step];
    }
    std::string step;
    // One distinct step is said once for the whole panel; otherwise the steps are listed per locus
    // in panel order. Steps 2, 2, 2 give "2 at every locus", while 2, 4, 2 give "2, 4, 2".
    if (steps.size() == 1) {
      step = std::to_string(steps.begin()->first) + " at every locus";
    } else {
      for (std::size_t k = 0; k < c.lociModel.size(); ++k) {
        step += (k == 0 ? "" : ", ") + std::to_string(c.lociModel[k].step);
      }
    }
    html += "<p id=\"run-model\">What the model takes from the tables: alleles seen per locus " +
            alleles + " (their frequencies from both tables); ladder step " + step + ".</p>\n";
  }
  return html + "</section>\n";
}

// `assigned` serves the axis label only; the bars are counted from the rows here.
BarChart histogramOf(const BestRows& best, int assigned) {
  BarChart chart;
  chart.title = "Posterior of the best trio";
  chart.xLabel = "posterior probability that the best trio is the true one";
  // Fine near 1, where a strong panel puts nearly every trio.
  chart.bars = {"< 0.5", "0.5-0.8", "0.8-0.95", "0.95-0.99", "0.99-0.999", ">= 0.999"};
  // Five edges cut the range into six bars. The edges, the labels above and the size given to
  // `counts` have to change together.
  const double edges[] = {0.5, 0.8, 0.95, 0.99, 0.999};
  chart.counts.assign(6, 0);
  for (const BestRow& r : best.rows) {
    if (!r.isTrio()) continue;
    // upper_bound finds the first edge above the posterior, and its index is the bar's. A value on
    // an edge therefore belongs to the bar that starts there: 0.95 gives index 3, "0.95-0.99", and
    // 1 lies past the last edge and gives index 5.
    chart.counts[static_cast<std::size_t>(
        std::upper_bound(std::begin(edges), std::end(edges), r.posterior) - std::begin(edges))] +=
        1;
  }
  chart.yLabel = "offspring with a best trio (of " + std::to_string(assigned) + ")";
  return chart;
}

// The rows for trios, partial and unassigned offspring add up to all offspring. The indented rows
// break down the trios alone, and the one for low posteriors counts trios that already appear
// under their level.
std::string assignmentsSection(const ReportContents& c, const AssignmentCounts& a) {
  std::string html = "<section id=\"assignments\">\n<h2>Assignments</h2>\n";
  html +=
      "<div class=\"scroll\"><table>\n<tr><th></th><th class=\"n\">offspring</th>"
      "<th class=\"n\">share of all</th></tr>\n";
  // Each share is taken of all offspring, for the indented rows too, so their percentages add up
  // to that of the trios and not to 100.
  const auto row = [&](const std::string& label, const std::string& id, int count) {
    html += "<tr><td>" + label + "</td>" + numberCell(id, count) + "<td class=\"n\">" +
            share(count, a.offspring) + "</td></tr>\n";
  };
  row("all offspring in " + markupEscaped(c.bestFile), "n-offspring", a.offspring);
  row("a best trio: mother and father", "n-assigned", a.assigned);
  for (const auto& [level, count] : a.byConfidence) {
    // The level comes from the input, so the id made from it is escaped below like any other text.
    // An empty level becomes "none", which gives n-confidence-none.
    const std::string id = "n-confidence-" + (level.empty() ? std::string("none") : level);
    row("&nbsp;&nbsp;confidence " + (level.empty() ? std::string("none") : markupEscaped(level)),
        markupEscaped(id), count);
  }
  row("&nbsp;&nbsp;posterior below " + fixed(LOW_POSTERIOR, 1), "n-low-posterior", a.lowPosterior);
  row("partial: one parent only", "n-partial", a.partial);
  row("unassigned: no parent named", "n-unassigned", a.unassigned);
  html += "</table></div>\n";
  // Without a trio every bar would be empty, so the chart is left out.
  if (a.assigned > 0) {
    html += "<figure class=\"chart scroll\">" + svgBarChart(histogramOf(c.best, a.assigned));
    html +=
        "<figcaption>The posterior is the chance the best trio is the true one, given the model "
        "and the candidates in the tables.</figcaption></figure>\n";
  }
  return html + "</section>\n";
}

// A fraction in three significant digits, as a reader compares loci; other text as it is.
std::string threeDigits(const std::string& value) {
  // A whole number has none of these characters and is returned untouched; formatting 1234 below
  // would turn it into 1.23e+03. A word with an "e" in it gets past this line but fails to parse
  // and comes back unchanged as well.
  if (value.find_first_of(".eE") == std::string::npos) return value;
  double x = 0;
  const char* end = value.data() + value.size();
  const auto [at, error] = std::from_chars(value.data(), end, x);
  // The whole text has to be a number: "0.5x" parses as far as the "x" and is then returned as it
  // stands.
  if (error != std::errc{} || at != end) return value;
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return text;
}

// loci's last row sums the panel up rather than being a locus; a locus may have any name.
bool combinedRow(const TsvTable& table, const std::vector<std::string>& row) {
  // Compares addresses, so `row` must be the element of table.rows itself; a copy would never
  // match. This also ensures that the table has a last row to look at. The position is tested
  // along with the name because a locus higher up may bear the same name.
  return &row == &table.rows.back() && !row.empty() && row[0] == COMBINED_ROW;
}

std::string panelSection(const ReportContents& c) {
  std::string html = "<section id=\"panel\">\n<h2>The panel</h2>\n";
  // The section is written even without a table, so that the link to it at the top of the page has
  // somewhere to go.
  if (!c.loci) {
    return html +
           "<p class=\"note\">No table of the loci: the page computes it from parents.PAR and "
           "sons.PRO beside best.tsv, or reads the one <code>--loci</code> gives.</p>\n"
           "</section>\n";
  }
  int flagged = 0;
  int loci = 0;
  for (const std::vector<std::string>& row : c.loci->rows) {
    flagged += lociRowFlagged(*c.loci, row);
    // The test gives a bool, which adds 0 or 1: the row that sums up the panel is not counted as a
    // locus.
    loci += !combinedRow(*c.loci, row);
  }
  html += "<p>" + std::to_string(loci) + " loci from " + markupEscaped(c.lociFile) +
          "; <span id=\"n-flagged-loci\">" + std::to_string(flagged) +
          "</span> flagged (highlighted).</p>\n";
  for (const std::string& comment : c.loci->comments) {
    html += "<p class=\"note\">" + markupEscaped(comment) + "</p>\n";
  }
  // The exclusion columns, which say what the panel can do, right after the locus.
  std::vector<std::size_t> order;
  // `order` collects column indices in two passes: the first column and the exclusion columns
  // here, the others in the next loop. A header of locus, a, excl1, nonexcl1 gives 0, 2, 3 and
  // then 1. Within each pass the table's own order is kept.
  for (std::size_t k = 0; k < c.loci->header.size(); ++k) {
    if (k == 0 || c.loci->header[k].starts_with("excl") ||
        c.loci->header[k].starts_with("nonexcl")) {
      order.push_back(k);
    }
  }
  for (std::size_t k = 0; k < c.loci->header.size(); ++k) {
    // Whatever the first pass took is skipped, so each column appears exactly once.
    if (std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
  }
  html += "<div class=\"scroll\"><table id=\"loci\">\n<tr>";
  // A long name breaks after an underscore, never inside a word.
  for (const std::size_t k : order) {
    // Escaping has to come before the break tags go in, because afterwards it would turn the tags
    // themselves into visible text.
    std::string name = markupEscaped(c.loci->header[k]);
    // The next search starts 6 characters on, past the underscore and the five characters of the
    // tag just inserted after it.
    for (std::size_t at = name.find('_'); at != std::string::npos; at = name.find('_', at + 6)) {
      name.insert(at + 1, "<wbr>");
    }
    html += "<th>" + name + "</th>";
  }
  html += "</tr>\n";
  for (const std::vector<std::string>& row : c.loci->rows) {
    // A flag wins over the style of the combined row when both apply.
    html += lociRowFlagged(*c.loci, row) ? "<tr class=\"flagged\">"
            : combinedRow(*c.loci, row)  ? "<tr class=\"combined\">"
                                         : "<tr>";
    for (const std::size_t k : order) {
      // `k` is a column of the header, and a row may be shorter than that. Its missing cells are
      // written empty so that the later ones stay under their headings.
      html += "<td>" + (k < row.size() ? markupEscaped(threeDigits(row[k])) : "") + "</td>";
    }
    html += "</tr>\n";
  }
  return html + "</table></div>\n</section>\n";
}

// One row of a list of offspring: who, the explanation and what speaks against it; with `why`,
// why it is listed.
std::string offspringRow(const ReportContents& c, const BestRow& r,
                         const std::string* why = nullptr) {
  // The cells written here must match offspringHeader in number and order. The names held in the
  // row itself are passed to `who` as a fallback for when there is no table of names.
  std::string row = "<tr><td>" + who(c, Role::offspring, r.offspring, r.words().offspringName) +
                    "</td><td>" + who(c, Role::mother, r.mother, r.words().motherName) +
                    "</td><td>" + who(c, Role::father, r.father, r.words().fatherName) + "</td>";
  // A missing delta or mismatch count leaves its cell empty, since a 0 there would read as a real
  // result.
  row += "<td class=\"n\">" + fixed(r.posterior, 3) + "</td><td>" +
         markupEscaped(levelName(r.confidence)) + "</td><td class=\"n\">" + fixed(r.lod, 1) +
         "</td><td class=\"n\">" + optionalNumber(r.delta, 2) + "</td><td class=\"pair\">" +
         runnerUp(c, r) + "</td><td class=\"n\">" +
         (r.mismatches ? std::to_string(*r.mismatches) + " of " + std::to_string(r.loci) : "") +
         "</td>";
  // The reason is inserted as markup, so it has to arrive escaped, as lookReason returns it.
  if (why != nullptr) row += "<td class=\"why\">" + *why + "</td>";
  return row + "</tr>\n";
}

// Opens the scrolling box, the table and its body, which the caller closes after the last row.
// `why` must agree with what the rows are given, or the columns shift. The class "n" on a heading
// also tells the page's script to sort that column as numbers.
std::string offspringHeader(std::string_view id, bool why = false) {
  return "<div class=\"scroll\"><table id=\"" + std::string(id) +
         "\">\n<thead><tr><th>offspring</th><th>mother</th><th>father</th>"
         "<th class=\"n\">posterior</th><th>confidence</th><th class=\"n\">lod</th>"
         "<th class=\"n\">delta</th><th>runner-up (posterior)</th>"
         "<th class=\"n\">mismatches</th>" +
         std::string(why ? "<th class=\"why\">why</th>" : "") + "</tr></thead>\n<tbody>\n";
}

// Returns null when nothing speaks against the sample. Otherwise the pointer leads into the map
// inside `c`, so it must not outlive `c`.
const std::string* sampleDoubtOf(const ReportContents& c, const BestRow& r) {
  const auto found = c.sampleDoubts.find(r.offspring);
  return found == c.sampleDoubts.end() ? nullptr : &found->second;
}

// Why a row is on the list to look at, as markup.
std::string lookReason(const ReportContents& c, const BestRow& r) {
  std::vector<std::string> reasons;
  // At most one reason comes from this chain, the first that applies. A doubt about the sample
  // hides a low level, because with a doubtful sample the level itself says little.
  if (const std::string* doubt = sampleDoubtOf(c, r)) {
    reasons.push_back("the sample: " + markupEscaped(*doubt));
  } else if (r.outsideRadius) {
    reasons.emplace_back("its likeliest explanation (the runner-up) lies outside the radius");
  } else if (r.confidence.empty()) {
    reasons.emplace_back("posterior below every level");
  } else if (r.confidence == "relaxed") {
    reasons.emplace_back("relaxed, not strict");
  }
  // Both parents are checked independently of the chain above, so a row can gather up to three
  // reasons: one from the chain and one for each side.
  for (const auto& [side, lod] :
       {std::pair{"mother", r.motherVsRelative}, std::pair{"father", r.fatherVsRelative}}) {
    // A side without a value is skipped. Below 0 the relative fits better than the named parent;
    // from 0 up to the limit the named parent is ahead, but not by much.
    if (lod && *lod < RELATIVE_LOOK) {
      reasons.push_back(std::string("an unsampled relative of the ") + side + " would fit " +
                        (*lod < 0 ? "better" : "nearly as well") + " (lod " + fixed(*lod, 2) +
                        " against it)");
    }
  }
  std::string text;
  for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

// A missing value counts as exactly RELATIVE_LOOK. As relativeDoubt asks for less than that, a row
// without either value raises no doubt, and a row with one of them is judged by that one.
double closestRelative(const BestRow& r) {
  return std::min(r.motherVsRelative.value_or(RELATIVE_LOOK),
                  r.fatherVsRelative.value_or(RELATIVE_LOOK));
}

// Each row goes to one place at most: the doubtful list when doubtRank gives it a rank, the
// partial list when it has no rank and is not a trio, and neither when it is a trio without a
// doubt.
std::string lookAtSection(const ReportContents& c) {
  std::string html = "<section id=\"look\">\n<h2>Offspring to look at</h2>\n";
  struct Listed {
    // Points into c.best.rows, which stays unchanged while the section is built. Sorting the list
    // moves these small entries and not the rows.
    const BestRow* row;
    int rank;
  };
  std::vector<Listed> doubtful;
  std::vector<const BestRow*> partial;
  for (const BestRow& r : c.best.rows) {
    const int rank = doubtRank(r, sampleDoubtOf(c, r) != nullptr);
    if (rank >= 0) {
      doubtful.push_back({&r, rank});
    } else if (!r.isTrio()) {
      partial.push_back(&r);
    }
  }
  // Within a rank the most doubtful first: by posterior, a relative's by its lod against it.
  const auto key = [](const Listed& l) {
    // The pair compares ranks first, so lods and posteriors never meet: lods are compared only
    // within rank 3. A row of rank 0 with posterior 0.62 comes after one of rank 0 with 0.41, but
    // before any row of rank 1, even one with 0.30.
    return std::pair(l.rank, l.rank == 3 ? closestRelative(*l.row) : l.row->posterior);
  };
  // The sort is stable, so rows with equal keys stay in the order of the input.
  std::stable_sort(doubtful.begin(), doubtful.end(),
                   [&](const Listed& x, const Listed& y) { return key(x) < key(y); });
  // The count covers the whole list, although the table below stops at LOOK_LIMIT. The sentence
  // spells out the order of the ranks, so a change to doubtRank has to be made here too.
  html += "<p><span id=\"n-look\">" + std::to_string(doubtful.size()) +
          "</span> offspring to look at: those best gives no level, then the relaxed ones, each "
          "by posterior from the lowest; then those whose sample best doubts (typed too thinly, "
          "or a genotype another row has too); then the strict rows where an unsampled relative "
          "of a named parent would fit nearly as well (lod against it below " +
          fixed(RELATIVE_LOOK, 1) + ").</p>\n";
  // A list of exactly LOOK_LIMIT rows is complete and gets no note.
  const auto cut = [&](std::size_t size) {
    return size > static_cast<std::size_t>(LOOK_LIMIT)
               ? "<p class=\"note\">The first " + std::to_string(LOOK_LIMIT) + " are listed; " +
                     markupEscaped(c.bestFile) + " holds every row.</p>\n"
               : std::string();
  };
  if (!doubtful.empty()) {
    html += offspringHeader("look-table", true);
    for (std::size_t k = 0; k < std::min(doubtful.size(), static_cast<std::size_t>(LOOK_LIMIT));
         ++k) {
      // The reason needs a variable of its own, because offspringRow takes its address to tell a
      // list with reasons from one without.
      const std::string why = lookReason(c, *doubtful[k].row);
      html += offspringRow(c, *doubtful[k].row, &why);
    }
    // Closes the body, table and box that offspringHeader opened.
    html += "</tbody></table></div>\n" + cut(doubtful.size());
  }
  // These rows are folded away, and their table has no column of reasons: header and rows both
  // leave it out.
  if (!partial.empty()) {
    html += "<details><summary><span id=\"n-confident-partial\">" + std::to_string(partial.size()) +
            "</span> strict rows with one parent or none: the other side most likely not "
            "sampled</summary>\n" +
            offspringHeader("partial-table");
    for (std::size_t k = 0; k < std::min(partial.size(), static_cast<std::size_t>(LOOK_LIMIT));
         ++k) {
      html += offspringRow(c, *partial[k]);
    }
    html += "</tbody></table></div>\n" + cut(partial.size()) + "</details>\n";
  }
  return html + "</section>\n";
}

// Sorts the table of every offspring by a column and filters its rows by what they say; the
// page reads the same without it. It reads and moves the page's own cells and fetches nothing.
constexpr std::string_view SCRIPT = R"(
(function () {
  var table = document.getElementById("everyone-table");
  if (!table) return;
  var body = table.tBodies[0];
  var filter = document.createElement("input");
  filter.type = "search";
  filter.id = "everyone-filter";
  filter.placeholder = "filter: a name, a number, none, relaxed...";
  table.parentNode.parentNode.insertBefore(filter, table.parentNode);
  filter.addEventListener("input", function () {
    var q = filter.value.toLowerCase();
    for (var i = 0; i < body.rows.length; i++) {
      var row = body.rows[i];
      row.hidden = q !== "" && row.textContent.toLowerCase().indexOf(q) < 0;
    }
  });
  var heads = table.tHead.rows[0].cells;
  for (var k = 0; k < heads.length; k++) {
    (function (k) {
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = heads[k].textContent;
      heads[k].textContent = "";
      heads[k].appendChild(button);
      var up = true;
      button.addEventListener("click", function () {
        var numeric = heads[k].className === "n";
        var rows = Array.prototype.slice.call(body.rows);
        var key = function (row) {
          var text = row.cells[k].textContent;
          if (!numeric) return text.toLowerCase();
          var x = parseFloat(text);
          return isNaN(x) ? -Infinity : x;
        };
        rows.sort(function (a, b) {
          var x = key(a), y = key(b);
          return (x < y ? -1 : x > y ? 1 : 0) * (up ? 1 : -1);
        });
        up = !up;
        for (var i = 0; i < rows.length; i++) body.appendChild(rows[i]);
      });
    })(k);
  }
})();
)";

std::string everyoneSection(const ReportContents& c) {
  std::string html = "<section id=\"everyone\"><h2>Every offspring</h2>\n";
  const std::size_t n = c.best.rows.size();
  // Above the limit no table is written, and the page's script, which looks for it by id, then
  // returns at once. A run of exactly EVERYONE_LIMIT offspring is still listed.
  if (n > EVERYONE_LIMIT) {
    return html + "<p id=\"everyone-too-many\">" + std::to_string(n) +
           " offspring are more than a browser lists well (" + std::to_string(EVERYONE_LIMIT) +
           "): open " + markupEscaped(c.bestFile) +
           " in a spreadsheet or R for every row.</p>\n</section>\n";
  }
  html += "<p class=\"note\">In " + markupEscaped(c.bestFile) +
          " order. A click on a column's name sorts by it; the box filters the rows.</p>\n";
  // The script finds the table by this id, so the two have to be changed together.
  html += offspringHeader("everyone-table");
  for (const BestRow& r : c.best.rows) html += offspringRow(c, r);
  return html + "</tbody></table></div>\n</section>\n";
}

// Offspring per parent among the rows with a level, bucketed.
using FamilySizes = std::vector<std::pair<std::int64_t, int>>;  // by key: offspring of each

// Puts the entries in the order of their keys, so that the result has the same form as that of the
// overload below and does not depend on how the hash map arranges them.
FamilySizes sortedSizes(const std::unordered_map<std::int64_t, int>& counted) {
  FamilySizes sizes(counted.begin(), counted.end());
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// Each key once with the times it appears. Pairs are mostly distinct in a large cohort, where
// sorting beats a hash map's node per key; parents are few, and a map of them is quicker.
FamilySizes sortedSizes(std::vector<std::int64_t> keys) {
  // The keys came in by value, so they can be sorted in place without touching the caller's. Equal
  // keys then stand side by side: 7, 3, 7 becomes 3, 7, 7 and gives (3, 1), (7, 2).
  std::sort(keys.begin(), keys.end());
  FamilySizes sizes;
  for (const std::int64_t key : keys) {
    // A new key starts at 0, and the increment on the next line makes it 1.
    if (sizes.empty() || sizes.back().first != key) sizes.emplace_back(key, 0);
    ++sizes.back().second;
  }
  return sizes;
}

std::string familiesSection(const ReportContents& c) {
  std::unordered_map<std::int64_t, int> motherCounts;
  std::unordered_map<std::int64_t, int> fatherCounts;
  std::vector<std::int64_t> pairKeys;  // mother << 32 | father
  for (const BestRow& r : c.best.rows) {
    // Rows without a level count towards no family. The others count for each parent they name, so
    // a row with one parent adds to that parent's family but to no pair.
    if (r.confidence.empty()) continue;
    if (r.mother != 0) ++motherCounts[r.mother];
    if (r.father != 0) ++fatherCounts[r.father];
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. Mother 2
    // and father 5 give 2 * 4294967296 + 5 = 8589934597. This relies on the father's number not
    // being negative: its sign bits would overwrite the mother's half.
    if (r.isTrio()) pairKeys.push_back(static_cast<std::int64_t>(r.mother) << 32 | r.father);
  }
  const FamilySizes mothers = sortedSizes(motherCounts);
  const FamilySizes fathers = sortedSizes(fatherCounts);
  // The keys are moved into the function, which sorts them there; pairKeys is not used after this.
  const FamilySizes pairs = sortedSizes(std::move(pairKeys));
  std::string html = "<section id=\"families\">\n<h2>Families</h2>\n";
  html += "<p>Of the rows with a confidence level: <span id=\"n-mothers-contributing\">" +
          std::to_string(mothers.size()) + "</span> mothers, <span id=\"n-fathers-contributing\">" +
          std::to_string(fathers.size()) + "</span> fathers and <span id=\"n-pairs\">" +
          std::to_string(pairs.size()) +
          "</span> pairs have offspring: the parents that contributed.</p>\n";
  // best --families on labels each inferred unsampled parent (a letter first, never a number).
  std::set<std::string> unsampled[2];
  // Index 0 is for mothers and 1 for fathers, here and in the sets above.
  std::size_t unsampledOffspring[2] = {0, 0};
  // Unlike the first loop, this one also takes rows without a confidence level.
  for (const BestRow& r : c.best.rows) {
    int side = 0;
    // The order of the two pointers decides which side a label is counted on, in step with `side`.
    for (const std::string* f : {&r.words().motherFamily, &r.words().fatherFamily}) {
      // The test for an empty label has to come first, since front() needs a character to read.
      if (!f->empty() && (f->front() < '0' || f->front() > '9')) {
        unsampled[side].insert(*f);
        // The set keeps each label once, while this counts every row that bears it: two offspring
        // with the same label are one parent of two offspring.
        ++unsampledOffspring[side];
      }
      ++side;
    }
  }
  if (!unsampled[0].empty() || !unsampled[1].empty()) {
    html +=
        "<p>Not sampled, inferred from their offspring (best --families on, unsampled.tsv): "
        "<span id=\"n-unsampled-mothers\">" +
        std::to_string(unsampled[0].size()) + "</span> mothers of " +
        std::to_string(unsampledOffspring[0]) + " offspring and <span id=\"n-unsampled-fathers\">" +
        std::to_string(unsampled[1].size()) + "</span> fathers of " +
        std::to_string(unsampledOffspring[1]) + " offspring; with those above, " +
        std::to_string(mothers.size() + unsampled[0].size()) + " mothers and " +
        std::to_string(fathers.size() + unsampled[1].size()) +
        " fathers bred, sampled and not.</p>\n";
  }
  // Each edge is the smallest size in its bucket, and the labels below follow the same order.
  const int edges[] = {1, 2, 3, 6, 11, 21};
  const char* labels[] = {"1", "2", "3-5", "6-10", "11-20", "21 or more"};
  const auto bucket = [&](int size) {
    // upper_bound finds the first edge above the size, and the bucket is the one before it. Size 4
    // finds 6 at index 3 and goes to bucket 2, "3-5". A size of 0 would wrap below the first
    // bucket, but each size here comes from at least one counted row.
    return static_cast<std::size_t>(std::upper_bound(std::begin(edges), std::end(edges), size) -
                                    std::begin(edges)) -
           1;
  };
  // One row per bucket; its three counts are mothers, fathers and pairs, in the order of the
  // table's columns.
  std::vector<std::array<int, 3>> counts(std::size(edges), {0, 0, 0});
  for (const auto& [m, size] : mothers) ++counts[bucket(size)][0];
  for (const auto& [f, size] : fathers) ++counts[bucket(size)][1];
  for (const auto& [p, size] : pairs) ++counts[bucket(size)][2];
  html +=
      "<div class=\"scroll\"><table id=\"family-sizes\">\n<tr><th>offspring each</th>"
      "<th class=\"n\">mothers</th><th class=\"n\">fathers</th><th class=\"n\">pairs</th>"
      "</tr>\n";
  for (std::size_t k = 0; k < counts.size(); ++k) {
    html += std::string("<tr><td>") + labels[k] + "</td>";
    for (const int n : counts[k]) html += "<td class=\"n\">" + std::to_string(n) + "</td>";
    html += "</tr>\n";
  }
  html += "</table></div>\n";
  // The largest families, which skew an effective number of breeders.
  constexpr std::size_t TOP = 10;
  // `name` turns a key into markup, which lets the same code list single parents and packed pairs.
  const auto top = [&](const FamilySizes& sizes, const auto& name) {
    std::vector<std::pair<int, std::int64_t>> ranked;
    ranked.reserve(sizes.size());
    // The size is negated so that ascending order puts the largest family first and, among equals,
    // the smaller key. Keys 7, 3 and 9 with sizes 2, 5 and 5 come out as 3, 9, 7.
    for (const auto& [key, size] : sizes) ranked.emplace_back(-size, key);
    // Ties by number.
    const std::size_t shown = std::min(TOP, ranked.size());
    // Only the first `shown` places are put in order. The rest stay in no particular order and are
    // not read.
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown),
                      ranked.end());
    std::string list;
    for (std::size_t k = 0; k < shown; ++k) {
      // The second minus restores the size.
      list += "<li>" + name(ranked[k].second) + ": " + std::to_string(-ranked[k].first) + "</li>";
    }
    return list;
  };
  html +=
      "<div class=\"scroll\"><table id=\"family-top\">\n<tr><th>largest, mothers</th>"
      "<th>fathers</th><th>pairs</th></tr>\n<tr><td><ol>" +
      top(mothers, [&](std::int64_t m) { return who(c, Role::mother, static_cast<int>(m), ""); }) +
      "</ol></td><td><ol>" +
      top(fathers, [&](std::int64_t f) { return who(c, Role::father, static_cast<int>(f), ""); }) +
      "</ol></td><td><ol>" +
      top(pairs,
          [&](std::int64_t p) {
            // Undoes the packing above: the upper half is the mother and the lower half the
            // father, so 8589934597 gives 2 and 5 again.
            return who(c, Role::mother, static_cast<int>(p >> 32), "") + " &times; " +
                   who(c, Role::father, static_cast<int>(p & 0xffffffff), "");
          }) +
      "</ol></td></tr>\n</table></div>\n";
  return html + "</section>\n";
}

std::string readingSection(const AssignmentCounts& a) {
  std::string html = "<section id=\"reading\">\n<h2>How to read this report</h2>\n<ul>\n";
  html +=
      "<li>A <b>best trio</b> is the likeliest mother and father of an offspring. "
      "<b>Partial</b> offspring are best explained by one parent in the tables and the other "
      "not; <b>unassigned</b> ones by neither (best.tsv's rows with one parent or none).</li>\n";
  // Levels are counted for trios only, so the list is empty when no offspring has a trio, and the
  // explanation is then left out.
  if (!a.byConfidence.empty()) {
    html +=
        "<li><b>Confidence</b> levels, <i>strict</i> and <i>relaxed</i>, are best's, each "
        "checked against a simulation of offspring of your own candidates (best's account "
        "above, where best.log is kept, says how many simulated rows were exact). They hold for "
        "offspring like the simulated ones; many unsampled true parents mean more wrong "
        "assignments.</li>\n";
  }
  html +=
      "<li>The <b>posterior</b> is the chance the best trio is the true one, weighing every "
      "candidate and the chance that a true parent was not sampled.</li>\n";
  // The text's figure follows from exp(3), which is about 20.1.
  html +=
      "<li><b>delta</b> is how many natural-log units the best trio beats its runner-up by: 3 "
      "is about 20 times as likely. Near 0 the data cannot tell the two apart.</li>\n"
      "<li>Flagged <b>loci</b> (highlighted) misbehave: a null allele or a departure from "
      "Hardy-Weinberg proportions makes true parents look excluded.</li>\n"
      "<li>Every number here is read from the files listed under <i>The run</i>; the "
      "guide that comes with parentage (docs/guide.md) explains each.</li>\n</ul>\n";
  return html + "</section>\n";
}

}  // namespace

// Puts each row into exactly one of three groups by which parents it names, so the groups add up
// to the number of offspring. Levels and low posteriors are counted for trios alone.
AssignmentCounts countAssignments(const BestRows& best) {
  AssignmentCounts a;
  std::map<std::string, int> levels;
  for (const BestRow& r : best.rows) {
    ++a.offspring;
    if (r.mother != 0 && r.father != 0) {
      ++a.assigned;
      // A level seen for the first time starts at 0. Trios without a level are counted under the
      // empty string, so the counts per level add up to all trios.
      ++levels[r.confidence];
      a.lowPosterior += r.posterior < LOW_POSTERIOR;
    } else if (r.mother != 0 || r.father != 0) {
      ++a.partial;
    } else {
      ++a.unassigned;
    }
  }
  a.byConfidence.assign(levels.begin(), levels.end());
  // The map hands the levels over alphabetically, the empty one first; this turns "", relaxed,
  // strict into strict, relaxed, "". Being stable, the sort leaves unknown names in alphabetical
  // order.
  std::stable_sort(a.byConfidence.begin(), a.byConfidence.end(), [](const auto& x, const auto& y) {
    return confidenceRank(x.first) < confidenceRank(y.first);
  });
  return a;
}

bool relativeDoubt(const BestRow& row) { return closestRelative(row) < RELATIVE_LOOK; }

// The result is the row's place in the list to look at, lowest first, or -1 to leave it out. The
// order of the tests matters: a row that has no level but a doubtful sample gets 2, not 0.
int doubtRank(const BestRow& row, bool sampleDoubt) {
  if (sampleDoubt) return 2;
  if (row.confidence.empty()) return 0;
  if (row.confidence == "relaxed") return 1;
  // Only rows with a level other than relaxed get this far, so a close relative does not change
  // the rank of a row that is already listed for its level.
  return relativeDoubt(row) ? 3 : -1;
}

bool lociRowFlagged(const TsvTable& loci, const std::vector<std::string>& row) {
  // Stops at the shorter of header and row, so a row with missing cells is read only as far as it
  // goes.
  for (std::size_t k = 0; k < loci.header.size() && k < row.size(); ++k) {
    const std::string& name = loci.header[k];
    // Takes a column named exactly flag or flags, or one whose name ends in _flag; a column named
    // "flagged" does not count. In such a column an empty cell or a dash means that nothing was
    // raised, and any other text flags the row.
    const bool flagColumn = name == "flag" || name == "flags" || name.ends_with("_flag");
    if (flagColumn && !row[k].empty() && row[k] != "-") return true;
  }
  return false;
}

std::string htmlReport(const ReportContents& contents) {
  // Counted once and handed on, so that the opening line, the assignments and the reading notes
  // rest on the same numbers.
  const AssignmentCounts counts = countAssignments(contents.best);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      // Nothing may be fetched, whatever a value on the page says.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
      "<title>Parentage report</title>\n<style>";
  html += STYLE;
  html += "</style>\n</head>\n<body>\n<main>\n<h1>Parentage report</h1>\n<p class=\"lead\">" +
          std::to_string(counts.assigned) + " of " + std::to_string(counts.offspring) +
          " offspring have a best trio (" + share(counts.assigned, counts.offspring) + "). Made " +
          markupEscaped(contents.generated) + " from " + markupEscaped(contents.folder) + ".</p>\n";
  html += doubtLine(contents);
  // Each link names the id of a section below. The section functions write their opening tag
  // whatever data there is, so none of the links is left without a target.
  html +=
      "<nav><a href=\"#look\">To look at</a><a href=\"#assignments\">Assignments</a>"
      "<a href=\"#everyone\">Every offspring</a><a href=\"#families\">Families</a>"
      "<a href=\"#panel\">The panel</a><a href=\"#run\">The run</a>"
      "<a href=\"#reading\">How to read it</a></nav>\n";
  html += lookAtSection(contents);
  html += assignmentsSection(contents, counts);
  html += everyoneSection(contents);
  html += familiesSection(contents);
  html += panelSection(contents);
  html += runSection(contents);
  html += readingSection(counts);
  // The script runs as soon as the browser reaches it and looks for the table straight away, so it
  // has to come after the sections; placed in the head, it would find no table and do nothing.
  html += "</main>\n<script>";
  // Inserted without escaping, because browsers do not decode entities inside a script element,
  // and an escaped "<" would break the code.
  html += SCRIPT;
  html += "</script>\n</body>\n</html>\n";
  return html;
}
