#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "formats/ids.h"
#include "formats/inputError.h"
#include "plot/htmlReport.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "support.h"

namespace {

using support::readFile;
using support::runTools;
using support::writeFile;

// One offspring of every kind: trios strict, relaxed and without a level, a single mother, none.
constexpr char BEST_TSV[] =
    "offspring\tmother\tfather\tlod\tdelta\ttrios\tloci\toffsets\tconfidence\n"
    "1\t3\t2001\t21.5000\t6.2000\t2\t10\t0,0,0,0,0,0,0,0,0,0\tstrict\n"
    "2\t4\t2002\t12.1000\t\t1\t10\t0,0,0,0,0,0,0,0,0,0\trelaxed\n"
    "3\t3\t2002\t8.0000\t0.1000\t3\t9\t0,0,0,0,-,0,0,0,0,0\t\n"
    "4\t5\t\t4.0000\t1.0000\t0\t10\t0,0,0,0,0,0,0,0,0,0\t\n"
    "5\t\t\t\t\t0\t0\t-,-,-,-,-,-,-,-,-,-\t\n";

// The same with a posterior, as a best that weighs every explanation writes it.
constexpr char POSTERIOR_TSV[] =
    "offspring\tmother\tfather\tlod\tdelta\tposterior\tmother_posterior\tfather_posterior\ttrios\t"
    "loci\toffsets\tconfidence\n"
    "1\t3\t2001\t21.5\t6.2\t0.999\t0.999\t0.999\t2\t10\t0\tstrict\n"
    "2\t4\t2002\t12.1\t\t0.62\t0.9\t0.7\t1\t10\t0\t\n"
    "3\t\t\t\t\t\t\t\t0\t0\t-\t\n";

TEST(HtmlReport, CountsEveryOffspringOnceAndListsThoseToLookAt) {
  const BestRows best = parseBestRows(BEST_TSV, "best.tsv");
  ASSERT_EQ(best.rows.size(), 5u);
  EXPECT_FALSE(best.has("posterior"));
  const AssignmentCounts a = countAssignments(best);
  EXPECT_EQ(a.offspring, 5);
  EXPECT_EQ(a.assigned, 3);
  EXPECT_EQ(a.partial, 1);
  EXPECT_EQ(a.unassigned, 1);
  EXPECT_EQ(a.byConfidence,
            (std::vector<std::pair<std::string, int>>{{"strict", 1}, {"relaxed", 1}, {"", 1}}));
  std::vector<std::string> reasons;
  for (const BestRow& r : best.rows) reasons.push_back(lookAtReason(r, false, true));
  EXPECT_EQ(reasons, (std::vector<std::string>{"", "", "no confidence level",
                                               "one parent only: the mother", "no parent named"}));
  // Without a calibration no trio has a level, and that alone is no reason to look.
  EXPECT_EQ(lookAtReason(best.rows[2], false, false), "");

  const BestRows posterior = parseBestRows(POSTERIOR_TSV, "best.tsv");
  const AssignmentCounts p = countAssignments(posterior);
  EXPECT_TRUE(p.hasPosterior);
  EXPECT_EQ(p.assigned, 2);
  EXPECT_EQ(p.lowPosterior, 1);
  EXPECT_EQ(posterior.rows[1].fatherPosterior, 0.7);
  EXPECT_EQ(lookAtReason(posterior.rows[1], true, true), "posterior below 0.8");
  EXPECT_EQ(lookAtReason(posterior.rows[0], true, true), "");
}

TEST(HtmlReport, BestRowsThatDoNotReadNameTheirLine) {
  const struct {
    const char* label;
    std::string text;
    std::string message;
  } cases[] = {
      {"empty", "", "best.tsv:1: no header; run parentage-tools best first"},
      {"no trios column", "offspring\tmother\tfather\n1\t2\t2000\n", "best.tsv:1: no column trios"},
      {"short row", "offspring\tmother\tfather\ttrios\n1\t2\t2000\n",
       "best.tsv:2: expected 4 fields"},
      {"bad parent", "offspring\tmother\tfather\ttrios\n1\tF-3\t2000\t1\n",
       "best.tsv:2: the mother column holds \"F-3\", not a whole number from 1"},
      {"bad posterior", "offspring\tmother\tfather\ttrios\tposterior\n1\t2\t2000\t1\thigh\n",
       "best.tsv:2: the posterior column holds \"high\", not a number"},
      {"offspring 0", "offspring\tmother\tfather\ttrios\n0\t2\t2000\t1\n",
       "best.tsv:2: the offspring"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      parseBestRows(c.text, "best.tsv");
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// The text of the element with `id`, as the page writes it.
std::string byId(const std::string& html, const std::string& id) {
  const std::regex element("id=\"" + id + "\">([^<]*)<");
  std::smatch match;
  return std::regex_search(html, match, element) ? match[1].str() : "(no " + id + ")";
}

TEST(HtmlReport, PageStandsAloneWithTheCountsNamesAndFlaggedLoci) {
  ReportContents c;
  c.folder = "/data/run <1>";
  c.version = "1.0.0";
  c.generated = "2026-12-25 23:10 UTC";
  c.bestFile = "best.tsv";
  c.best = parseBestRows(BEST_TSV, "best.tsv");
  c.tables = ReportTables{5, 3, 2, 10};
  c.radius = 4;
  c.radiusSource = "Parent.out";
  const IdNames names({{Role::offspring, 4, "O-4 <b>"}, {Role::mother, 5, "F-5"}});
  c.names = &names;
  c.lociFile = "loci.tsv";
  c.loci = parseTsvTable(
      "# 2 loci\nlocus\tHo\tnull_flag\tbest_flag\nL1\t0.8\t\t\nL2\t0.3\t*\t\nL3\t0.5\t\t!\n",
      "loci.tsv");
  const std::string html = htmlReport(c);

  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta name=\"viewport\""), std::string::npos);
  EXPECT_NE(html.find("@media print"), std::string::npos);
  // Nothing is fetched: no scripts, links, images or style URLs, and the only http is the SVG
  // namespace name.
  for (const char* fetch : {"<script", "<link", "<img", "url(", "src=", "@import"}) {
    EXPECT_EQ(html.find(fetch), std::string::npos) << fetch;
  }
  std::string withoutNamespace =
      std::regex_replace(html, std::regex("xmlns=\"http://www.w3.org/2000/svg\""), "");
  EXPECT_EQ(withoutNamespace.find("http"), std::string::npos);

  for (const auto& [id, value] :
       std::vector<std::pair<std::string, std::string>>{{"n-offspring", "5"},
                                                        {"n-assigned", "3"},
                                                        {"n-confidence-strict", "1"},
                                                        {"n-confidence-relaxed", "1"},
                                                        {"n-confidence-none", "1"},
                                                        {"n-partial", "1"},
                                                        {"n-unassigned", "1"},
                                                        {"n-look", "3"},
                                                        {"n-flagged-loci", "2"},
                                                        {"run-offspring", "5"},
                                                        {"run-mothers", "3"},
                                                        {"run-loci", "10"},
                                                        {"run-radius", "4 "}}) {
    EXPECT_EQ(byId(html, id), value) << id;
  }
  EXPECT_NE(html.find("<td>4 (O-4 &lt;b&gt;)</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>5 (F-5)</td>"), std::string::npos);
  EXPECT_NE(html.find("/data/run &lt;1&gt;"), std::string::npos);
  EXPECT_NE(html.find("<tr class=\"flagged\"><td>L2</td>"), std::string::npos);
  EXPECT_NE(html.find("<tr class=\"flagged\"><td>L3</td>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>L1</td>"), std::string::npos);
  EXPECT_NE(html.find("<svg"), std::string::npos);

  // A long list is cut at LOOK_LIMIT rows, and counted whole.
  ReportContents many = c;
  many.names = nullptr;
  std::string big(BEST_TSV);
  for (int k = 6; k < 6 + LOOK_LIMIT + 5; ++k) {
    big += std::to_string(k) + "\t\t\t\t\t0\t0\t-\t\n";
  }
  many.best = parseBestRows(big, "best.tsv");
  many.tables.reset();
  const std::string longPage = htmlReport(many);
  EXPECT_EQ(byId(longPage, "n-look"), std::to_string(3 + LOOK_LIMIT + 5));
  const std::string table = longPage.substr(longPage.find("id=\"look-table\""));
  std::size_t listed = 0;
  for (std::size_t at = table.find("<tr><td>"); at != std::string::npos;
       at = table.find("<tr><td>", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, static_cast<std::size_t>(LOOK_LIMIT));
  EXPECT_NE(longPage.find("best.tsv holds every row"), std::string::npos);

  // Without a table of the loci the panel says how to get one.
  c.loci.reset();
  EXPECT_NE(htmlReport(c).find("parentage-tools loci"), std::string::npos);
}

TEST(ReportCommand, WritesThePageAfterBestOrNothingWithAMessage) {
  support::ScopedTempDir dir;
  SimulationOptions o;
  o.seed = 3;
  o.loci = 8;
  o.mothers = 20;
  o.fathers = 20;
  o.offspring = 60;
  o.error = 0.02;
  o.unsampledFathers = 0.1;
  const CohortText cohort = simulateText(o);
  writeFile("parents.PAR", cohort.parents);
  writeFile("sons.PRO", cohort.sons);

  const support::ToolRun none = runTools(dir.path(), {"report"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "parentage-tools report: best.tsv: cannot be read; run parentage-tools best --radius R "
            "first\n");
  EXPECT_FALSE(std::filesystem::exists("report.html"));

  const support::ToolRun best =
      runTools(dir.path(), {"best", "--radius", "4", "--calibrate", "200"});
  ASSERT_EQ(best.status, 0);
  ASSERT_EQ(support::runBinary(dir.path(), "4\n").status, 0);
  EXPECT_EQ(runTools(dir.path(), {"report", "--out", "page.html"}).status, 0);
  // Without best's account the page says how to keep it; with it, it shows every line.
  EXPECT_NE(readFile("page.html").find("2&gt; best.log"), std::string::npos);
  writeFile("best.log", best.err);
  const support::ToolRun done = runTools(dir.path(), {"report", "--out", "page.html"});
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "");
  const std::string html = readFile("page.html");
  const std::string firstLine = best.err.substr(0, best.err.find('\n'));
  ASSERT_EQ(firstLine.rfind("parentage-tools best: ", 0), 0u) << best.err;
  EXPECT_NE(html.find("<li>" + firstLine.substr(22) + "</li>"), std::string::npos) << firstLine;
  EXPECT_EQ(byId(html, "n-offspring"), "60");
  EXPECT_EQ(byId(html, "run-offspring"), "60");
  EXPECT_EQ(byId(html, "run-mothers"), "20");
  EXPECT_EQ(byId(html, "run-radius"), "4 ");

  const struct {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"page over best.tsv",
       {"report", "--out", "./best.tsv"},
       2,
       "--out ./best.tsv is one of the input files"},
      {"page into a missing folder",
       {"report", "--out", "no/page.html"},
       1,
       "no/page.html: cannot be written"},
      {"ids that do not read",
       {"report", "--ids", "missing.tsv"},
       1,
       "missing.tsv: cannot be read"},
      {"loci table that does not read",
       {"report", "--loci", "bad.tsv"},
       1,
       "bad.tsv:3: expected 2 fields, as the header"},
      {"best.tsv of other tables",
       {"report", "--best", "short.tsv"},
       1,
       "short.tsv has 1 offspring, sons.PRO 60; run best again on these tables"},
  };
  writeFile("bad.tsv", "a\tb\n1\t2\n3\n");
  const std::string table = readFile("best.tsv");
  writeFile("short.tsv", table.substr(0, table.find('\n', table.find('\n') + 1) + 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove("report.html");
    const support::ToolRun run = runTools(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "parentage-tools report: " + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists("report.html"));
  }
  EXPECT_EQ(readFile("best.tsv"), table);
}

// Debian's chromium, or the first chromium on PATH; empty when there is none.
std::string chromiumPath() {
  std::vector<std::string> places = {"/usr/bin/chromium"};
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  for (std::size_t from = 0; from <= rest.size();) {
    const std::size_t colon = std::min(rest.find(':', from), rest.size());
    const std::string dir = rest.substr(from, colon - from);
    if (!dir.empty()) {
      places.push_back(dir + "/chromium");
      places.push_back(dir + "/chromium-browser");
    }
    from = colon + 1;
  }
  for (const std::string& place : places) {
    if (access(place.c_str(), X_OK) == 0) return place;
  }
  return "";
}

// The example cohort's page, rendered by a real browser: it loads without a console message,
// and the numbers its DOM holds are those of best.tsv, counted here from the table itself.
TEST(ReportInBrowser, ExamplePageRendersWithoutConsoleErrorsAndShowsBestTsvsNumbers) {
  const std::string chromium = chromiumPath();
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps --browser installs it)";
  }
  support::ScopedTempDir dir;
  for (const char* table : {"parents.PAR", "sons.PRO"}) {
    std::filesystem::copy_file(std::filesystem::path(PARENTAGE_EXAMPLES) / table,
                               dir.path() / table);
  }
  ASSERT_EQ(runTools(dir.path(), {"best", "--radius", "2", "--calibrate", "1000"}).status, 0);
  ASSERT_EQ(support::runBinary(dir.path(), "2\n").status, 0);
  const support::ToolRun loci = runTools(dir.path(), {"loci", "--tsv", "--best", "best.tsv"});
  ASSERT_EQ(loci.status, 0) << loci.err;
  writeFile("loci.tsv", loci.out);
  const support::ToolRun report = runTools(dir.path(), {"report"});
  ASSERT_EQ(report.status, 0) << report.err;

  // Flags that keep a headless Chromium off this closed network, and a profile of its own.
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + (dir.path() / "profile").string(),
                                   "--enable-logging=stderr",
                                   "--v=0"};
  // Chromium's sandbox refuses to start as root, as CI runs.
  if (geteuid() == 0) args.emplace_back("--no-sandbox");
  args.push_back("--dump-dom");
  args.push_back("file://" + (dir.path() / "report.html").string());
  const support::Run browser = support::execute(dir.path(), {.program = chromium, .args = args});
  ASSERT_EQ(browser.status, 0) << browser.errors;
  EXPECT_EQ(browser.errors.find(":CONSOLE"), std::string::npos) << browser.errors;
  const std::string& dom = browser.console;
  ASSERT_NE(dom.find("<h1>Parentage report</h1>"), std::string::npos) << dom.substr(0, 500);

  std::map<std::string, int> expected;
  const std::vector<std::vector<std::string>> rows = support::tsvRows(readFile("best.tsv"));
  const std::vector<std::string>& header = rows[0];
  const std::size_t confidence = static_cast<std::size_t>(
      std::find(header.begin(), header.end(), "confidence") - header.begin());
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const bool mother = !rows[r][1].empty();
    const bool father = !rows[r][2].empty();
    expected["n-offspring"] += 1;
    if (mother && father) {
      expected["n-assigned"] += 1;
      const std::string level = confidence < rows[r].size() ? rows[r][confidence] : "";
      expected["n-confidence-" + (level.empty() ? std::string("none") : level)] += 1;
    } else {
      expected[mother || father ? "n-partial" : "n-unassigned"] += 1;
    }
  }
  expected["run-offspring"] = static_cast<int>(rows.size()) - 1;
  EXPECT_EQ(expected["n-offspring"], 300);
  EXPECT_GT(expected["n-assigned"], 250);
  for (const auto& [id, count] : expected) {
    EXPECT_EQ(byId(dom, id), std::to_string(count)) << id;
  }
  EXPECT_EQ(byId(dom, "run-radius"), "2 ");
  EXPECT_EQ(byId(dom, "run-loci"), "10");
}

}  // namespace
