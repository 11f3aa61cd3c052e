#include "plot/htmlReport.h"

#include <algorithm>
#include <map>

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
main { max-width: 60rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.6rem; margin: 0.5rem 0; }
h2 { font-size: 1.25rem; margin: 2rem 0 0.5rem; border-bottom: 2px solid #332288; }
p.lead { color: #444; margin-top: 0; }
nav { display: flex; flex-wrap: wrap; gap: 0.25rem 1rem; }
nav a { white-space: nowrap; }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; }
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
figcaption { color: #555; font-size: 0.9rem; }
@media print {
  body { font-size: 11pt; }
  main { max-width: none; padding: 0; }
  nav { display: none; }
  .scroll { overflow: visible; }
  section { break-inside: avoid-page; }
  h2 { break-after: avoid-page; }
  tr { break-inside: avoid; }
}
)";

std::string share(int part, int whole) {
  return whole > 0 ? fixed(100.0 * part / whole, 1) + "%" : "-";
}

std::string numberCell(const std::string& id, long long value) {
  return "<td class=\"n\" id=\"" + id + "\">" + std::to_string(value) + "</td>";
}

std::string nameOf(const ReportContents& c, Role role, int number, const std::string& fromBest) {
  if (number == 0) return "";
  if (c.names != nullptr) {
    const std::string* name = c.names->find(role, number);
    return name != nullptr ? *name : "";
  }
  return fromBest;
}

// "1893 (F-17)" or "1893"; empty for no parent.
std::string who(const ReportContents& c, Role role, int number, const std::string& fromBest) {
  if (number == 0) return "";
  const std::string name = nameOf(c, role, number, fromBest);
  return std::to_string(number) + (name.empty() ? "" : " (" + markupEscaped(name) + ")");
}

std::string optionalNumber(const std::optional<double>& value, int decimals) {
  return value ? fixed(*value, decimals) : "";
}

int confidenceRank(const std::string& level) {
  if (level == "strict") return 0;
  if (level == "relaxed") return 1;
  return level.empty() ? 3 : 2;
}

std::string runSection(const ReportContents& c) {
  std::string html = "<section id=\"run\">\n<h2>The run</h2>\n<div class=\"scroll\"><table>\n";
  const auto fact = [&](const std::string& label, const std::string& id, const std::string& value) {
    html += "<tr><th>" + label + "</th><td" + (id.empty() ? "" : " id=\"" + id + "\"") + ">" +
            value + "</td></tr>\n";
  };
  fact("folder", "", markupEscaped(c.folder));
  if (c.tables) {
    fact("offspring in sons.PRO", "run-offspring", std::to_string(c.tables->offspring));
    fact("candidate mothers in parents.PAR", "run-mothers", std::to_string(c.tables->mothers));
    fact("candidate fathers in parents.PAR", "run-fathers", std::to_string(c.tables->fathers));
    fact("loci", "run-loci", std::to_string(c.tables->loci));
  }
  fact("radius", "run-radius",
       c.radius ? std::to_string(*c.radius) + " <span class=\"note\">(from " +
                      markupEscaped(c.radiusSource) + ")</span>"
       : !c.radiusSource.empty()
           ? "none <span class=\"note\">(" + markupEscaped(c.radiusSource) + ")</span>"
           : "none recorded <span class=\"note\">(no best.log, Parent.out or Fam.out here)</span>");
  for (const auto& [parameter, value] : c.model)
    fact(markupEscaped(parameter), "", markupEscaped(value));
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
    std::map<int, int> steps;
    for (const LocusModel& locus : c.lociModel) {
      alleles += (alleles.empty() ? "" : ", ") + std::to_string(locus.alleles);
      ++steps[locus.step];
    }
    std::string step;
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

BarChart histogramOf(const BestRows& best, int assigned) {
  BarChart chart;
  chart.title = "Posterior of the best trio";
  chart.xLabel = "posterior probability that the best trio is the true one";
  // Fine near 1, where a strong panel puts nearly every trio.
  chart.bars = {"< 0.5", "0.5-0.8", "0.8-0.95", "0.95-0.99", "0.99-0.999", ">= 0.999"};
  const double edges[] = {0.5, 0.8, 0.95, 0.99, 0.999};
  chart.counts.assign(6, 0);
  for (const BestRow& r : best.rows) {
    if (!r.isTrio()) continue;
    chart.counts[static_cast<std::size_t>(
        std::upper_bound(std::begin(edges), std::end(edges), r.posterior) - std::begin(edges))] +=
        1;
  }
  chart.yLabel = "offspring with a best trio (of " + std::to_string(assigned) + ")";
  return chart;
}

std::string assignmentsSection(const ReportContents& c, const AssignmentCounts& a) {
  std::string html = "<section id=\"assignments\">\n<h2>Assignments</h2>\n";
  html +=
      "<div class=\"scroll\"><table>\n<tr><th></th><th class=\"n\">offspring</th>"
      "<th class=\"n\">share of all</th></tr>\n";
  const auto row = [&](const std::string& label, const std::string& id, int count) {
    html += "<tr><td>" + label + "</td>" + numberCell(id, count) + "<td class=\"n\">" +
            share(count, a.offspring) + "</td></tr>\n";
  };
  row("all offspring in " + markupEscaped(c.bestFile), "n-offspring", a.offspring);
  row("a best trio: mother and father", "n-assigned", a.assigned);
  for (const auto& [level, count] : a.byConfidence) {
    const std::string id = "n-confidence-" + (level.empty() ? std::string("none") : level);
    row("&nbsp;&nbsp;confidence " + (level.empty() ? std::string("none") : markupEscaped(level)),
        markupEscaped(id), count);
  }
  row("&nbsp;&nbsp;posterior below " + fixed(LOW_POSTERIOR, 1), "n-low-posterior", a.lowPosterior);
  row("partial: one parent only", "n-partial", a.partial);
  row("unassigned: no parent named", "n-unassigned", a.unassigned);
  html += "</table></div>\n";
  if (a.assigned > 0) {
    html += "<figure>" + svgBarChart(histogramOf(c.best, a.assigned));
    html +=
        "<figcaption>The posterior is the chance the best trio is the true one, given the model "
        "and the candidates in the tables.</figcaption></figure>\n";
  }
  return html + "</section>\n";
}

// loci's last row sums the panel up rather than being a locus; a locus may have any name.
bool combinedRow(const TsvTable& table, const std::vector<std::string>& row) {
  return &row == &table.rows.back() && !row.empty() && row[0] == COMBINED_ROW;
}

std::string panelSection(const ReportContents& c) {
  std::string html = "<section id=\"panel\">\n<h2>The panel</h2>\n";
  if (!c.loci) {
    return html +
           "<p class=\"note\">No table of the loci here. Run <code>parentage-tools loci --tsv "
           "--best best.tsv &gt; loci.tsv</code> beside best.tsv to see each locus's "
           "statistics.</p>\n</section>\n";
  }
  int flagged = 0;
  int loci = 0;
  for (const std::vector<std::string>& row : c.loci->rows) {
    flagged += lociRowFlagged(*c.loci, row);
    loci += !combinedRow(*c.loci, row);
  }
  html += "<p>" + std::to_string(loci) + " loci from " + markupEscaped(c.lociFile) +
          "; <span id=\"n-flagged-loci\">" + std::to_string(flagged) +
          "</span> flagged (highlighted).</p>\n";
  for (const std::string& comment : c.loci->comments) {
    html += "<p class=\"note\">" + markupEscaped(comment) + "</p>\n";
  }
  html += "<div class=\"scroll\"><table id=\"loci\">\n<tr>";
  for (const std::string& name : c.loci->header) html += "<th>" + markupEscaped(name) + "</th>";
  html += "</tr>\n";
  for (const std::vector<std::string>& row : c.loci->rows) {
    html += lociRowFlagged(*c.loci, row) ? "<tr class=\"flagged\">"
            : combinedRow(*c.loci, row)  ? "<tr class=\"combined\">"
                                         : "<tr>";
    for (const std::string& value : row) html += "<td>" + markupEscaped(value) + "</td>";
    html += "</tr>\n";
  }
  return html + "</table></div>\n</section>\n";
}

std::string lookAtSection(const ReportContents& c) {
  std::string html = "<section id=\"look\">\n<h2>Offspring to look at</h2>\n";
  std::string rows;
  int listed = 0;
  for (const BestRow& r : c.best.rows) {
    const std::string reason = lookAtReason(r);
    if (reason.empty()) continue;
    if (++listed > LOOK_LIMIT) continue;
    rows += "<tr><td>" + who(c, Role::offspring, r.offspring, r.offspringName) + "</td><td>" +
            reason + "</td><td>" + who(c, Role::mother, r.mother, r.motherName) + "</td><td>" +
            who(c, Role::father, r.father, r.fatherName) + "</td>";
    rows += "<td class=\"n\">" + fixed(r.posterior, 3) + "</td>";
    rows += "<td class=\"n\">" + optionalNumber(r.delta, 2) + "</td><td class=\"n\">" +
            (r.trios ? std::to_string(*r.trios) : "") + "</td></tr>\n";
  }
  html += "<p><span id=\"n-look\">" + std::to_string(listed) +
          "</span> offspring: those with one parent or none, and trios with a posterior below " +
          fixed(LOW_POSTERIOR, 1) + ".</p>\n";
  if (listed > LOOK_LIMIT) {
    html += "<p class=\"note\">The first " + std::to_string(LOOK_LIMIT) + " are listed; " +
            markupEscaped(c.bestFile) + " holds every row.</p>\n";
  }
  if (listed == 0) return html + "</section>\n";
  html +=
      "<div class=\"scroll\"><table id=\"look-table\">\n<tr><th>offspring</th><th>why</th>"
      "<th>mother</th><th>father</th>";
  html +=
      "<th class=\"n\">posterior</th><th class=\"n\">delta</th><th class=\"n\">trios</th></tr>\n" +
      rows;
  return html + "</table></div>\n</section>\n";
}

std::string readingSection(const AssignmentCounts& a) {
  std::string html = "<section id=\"reading\">\n<h2>How to read this report</h2>\n<ul>\n";
  html +=
      "<li>A <b>best trio</b> is the likeliest mother and father of an offspring. "
      "<b>Partial</b> offspring are best explained by one parent in the tables and the other "
      "not; <b>unassigned</b> ones by neither (best.tsv's rows with one parent or none).</li>\n";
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

AssignmentCounts countAssignments(const BestRows& best) {
  AssignmentCounts a;
  std::map<std::string, int> levels;
  for (const BestRow& r : best.rows) {
    ++a.offspring;
    if (r.mother != 0 && r.father != 0) {
      ++a.assigned;
      ++levels[r.confidence];
      a.lowPosterior += r.posterior < LOW_POSTERIOR;
    } else if (r.mother != 0 || r.father != 0) {
      ++a.partial;
    } else {
      ++a.unassigned;
    }
  }
  a.byConfidence.assign(levels.begin(), levels.end());
  std::stable_sort(a.byConfidence.begin(), a.byConfidence.end(), [](const auto& x, const auto& y) {
    return confidenceRank(x.first) < confidenceRank(y.first);
  });
  return a;
}

std::string lookAtReason(const BestRow& row) {
  if (row.mother == 0 && row.father == 0) return "no parent named";
  if (row.mother == 0 || row.father == 0) {
    return std::string("one parent only: the ") + (row.mother != 0 ? "mother" : "father");
  }
  return row.posterior < LOW_POSTERIOR ? "posterior below " + fixed(LOW_POSTERIOR, 1) : "";
}

bool lociRowFlagged(const TsvTable& loci, const std::vector<std::string>& row) {
  for (std::size_t k = 0; k < loci.header.size() && k < row.size(); ++k) {
    const std::string& name = loci.header[k];
    const bool flagColumn = name == "flag" || name == "flags" || name.ends_with("_flag");
    if (flagColumn && !row[k].empty() && row[k] != "-") return true;
  }
  return false;
}

std::string htmlReport(const ReportContents& contents) {
  const AssignmentCounts counts = countAssignments(contents.best);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Parentage report</title>\n<style>";
  html += STYLE;
  html += "</style>\n</head>\n<body>\n<main>\n<h1>Parentage report</h1>\n<p class=\"lead\">" +
          std::to_string(counts.assigned) + " of " + std::to_string(counts.offspring) +
          " offspring have a best trio (" + share(counts.assigned, counts.offspring) + "). Made " +
          markupEscaped(contents.generated) + " from " + markupEscaped(contents.folder) +
          ".</p>\n<nav><a href=\"#run\">The run</a><a href=\"#assignments\">Assignments</a>"
          "<a href=\"#panel\">The panel</a><a href=\"#look\">To look at</a>"
          "<a href=\"#reading\">How to read it</a></nav>\n";
  html += runSection(contents);
  html += assignmentsSection(contents, counts);
  html += panelSection(contents);
  html += lookAtSection(contents);
  html += readingSection(counts);
  html += "</main>\n</body>\n</html>\n";
  return html;
}
