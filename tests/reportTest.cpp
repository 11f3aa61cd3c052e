#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "formats/fingerprint.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "plot/htmlReport.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "support.h"

namespace {

using support::byId;
using support::readFile;
using support::runTools;
using support::writeFile;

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
  // The README's path: best --radius, then report, with no run of parentage here.
  ASSERT_EQ(runTools(dir.path(), {"report", "--out", "page.html"}).status, 0);
  EXPECT_EQ(byId(readFile("page.html"), "run-radius"), "4 ");
  ASSERT_EQ(support::runBinary(dir.path(), "4\n").status, 0);
  // best's account beside best.tsv gives the page its radius and every line best said.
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
  EXPECT_NE(html.find("(from best.log)"), std::string::npos);

  // Without a radius best used none, whatever parentage last ran at; without the account the
  // radius is parentage's, said to be only that.
  const std::string account = readFile("best.log");
  ASSERT_EQ(runTools(dir.path(), {"best", "--calibrate", "0", "--out", "all.tsv"}).status, 0);
  ASSERT_EQ(runTools(dir.path(), {"report", "--best", "all.tsv", "--out", "page.html"}).status, 0);
  EXPECT_NE(readFile("page.html")
                .find("none <span class=\"note\">(all.log: every candidate competed; Parent.out "
                      "here is parentage's run at radius 4, which best did not use)"),
            std::string::npos);
  std::filesystem::remove("all.log");
  ASSERT_EQ(runTools(dir.path(), {"report", "--best", "all.tsv", "--out", "page.html"}).status, 0);
  EXPECT_NE(readFile("page.html")
                .find("Parent.out, parentage's last run here; best's own is not "
                      "recorded"),
            std::string::npos);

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
      {"page over parentage's Parent.out",
       {"report", "--out", "Parent.out"},
       2,
       "--out Parent.out is one of the input files"},
      {"page over parentage's Fam.out",
       {"report", "--out", "Fam.out"},
       2,
       "--out Fam.out is one of the input files"},
      {"page into a missing folder",
       {"report", "--out", "no/page.html"},
       1,
       "no/page.html: cannot be written"},
      {"ids that do not read",
       {"report", "--ids", "missing.tsv"},
       1,
       "missing.tsv: cannot be read"},
      {"ids that best would refuse: no name for an offspring",
       {"report", "--ids", "partial.tsv"},
       1,
       "partial.tsv: has no name for offspring 1"},
      {"ids of other tables",
       {"report", "--ids", "foreign.tsv"},
       1,
       "foreign.tsv: was written with other tables: sons.PRO has fingerprint " +
           fingerprintOf(readFile("sons.PRO")) + ", it records " + fingerprintOf("") +
           "; use the ids.tsv that convert wrote with parents.PAR and sons.PRO, or convert the "
           "sheets again"},
      {"loci table that does not read",
       {"report", "--loci", "bad.tsv"},
       1,
       "bad.tsv:3: expected 2 fields, as the header"},
      {"best.tsv of other tables",
       {"report", "--best", "short.tsv"},
       1,
       "short.tsv has 1 offspring, sons.PRO 60; run best again on these tables"},
      {"an account of another radius than parentage's run",
       {"report", "--log", "radius2.log"},
       1,
       "Parent.out is parentage's run at radius 4, but best.tsv was made at radius 2 "
       "(radius2.log): run parentage at radius 2 again, or best --radius 4"},
      {"an account of other tables",
       {"report", "--log", "other.log"},
       1,
       "best.tsv was made from other tables: other.log gives sons.PRO as xxh64:0000000000000000, "
       "the sons.PRO here is " +
           *fileFingerprint("sons.PRO") + "; run best again on these tables"},
      {"a shard's table",
       {"report", "--log", "shard.log"},
       1,
       "shard.log: its best.tsv is shard 2/3 of sons.PRO; join the shards with parentage-tools "
       "merge and report on what it writes"},
      {"standard error saved in place of the account",
       {"report", "--log", "stderr.log"},
       1,
       "stderr.log:1: not KEY, a tab, then a value: not an account best wrote; run "
       "parentage-tools best again, which writes it"},
  };
  const auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  writeFile("radius2.log", replaced(account, "\nradius\t4\n", "\nradius\t2\n"));
  const std::string sons = *fileFingerprint("sons.PRO");
  writeFile("other.log", replaced(account, sons, "xxh64:0000000000000000"));
  writeFile("shard.log", replaced(account, "\nradius\t", "\nshard\t2/3\t21\t40\nradius\t"));
  writeFile("stderr.log", best.err);
  writeFile("bad.tsv", "a\tb\n1\t2\n3\n");
  const std::string parents = readFile("parents.PAR");
  writeFile("partial.tsv",
            support::idsFor(parents, readFile("sons.PRO"), "role\tnumber\tname\nmother\t1\tF-1\n"));
  writeFile("foreign.tsv", support::idsFor(parents, "", "role\tnumber\tname\n"));
  const std::string table = readFile("best.tsv");
  const std::string parentReport = readFile("Parent.out");
  const std::string familyReport = readFile("Fam.out");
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
  EXPECT_EQ(readFile("Parent.out"), parentReport);
  EXPECT_EQ(readFile("Fam.out"), familyReport);

  // A Parent.out that never ends, or that would wait for a writer, is refused at once.
  std::filesystem::remove("Parent.out");
  std::filesystem::create_symlink("/dev/zero", "Parent.out");
  const support::ToolRun endless = runTools(dir.path(), {"report"});
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.err,
            "parentage-tools report: Parent.out: a device, not a file; give the file itself\n");
  std::filesystem::remove("Parent.out");
  ASSERT_EQ(::mkfifo("Parent.out", 0600), 0);
  const support::ToolRun pipe = runTools(dir.path(), {"report"});
  EXPECT_EQ(pipe.status, 1);
  EXPECT_EQ(pipe.err,
            "parentage-tools report: Parent.out: a pipe, not a file; give the file itself\n");
  EXPECT_FALSE(std::filesystem::exists("report.html"));
}

// Measures the page as laid out, in the page itself, and writes what it found into the DOM
// that Chromium dumps: the elements wider than the window outside a box that scrolls, and the
// first posterior of the table of every offspring after one click on its column and after two.
constexpr char MEASURE[] = R"(<script>
(function () {
  var wide = [];
  var all = document.body.querySelectorAll("*");
  for (var i = 0; i < all.length; i++) {
    var e = all[i];
    if (e.closest(".scroll") && !e.classList.contains("scroll")) continue;
    if (e.getBoundingClientRect().right > window.innerWidth + 0.5) {
      wide.push(e.tagName + (e.id ? "#" + e.id : ""));
    }
  }
  var table = document.getElementById("everyone-table");
  var column = -1;
  var heads = table.tHead.rows[0].cells;
  for (var k = 0; k < heads.length; k++) if (heads[k].textContent === "posterior") column = k;
  var first = function () { return table.tBodies[0].rows[0].cells[column].textContent; };
  heads[column].querySelector("button").click();
  var up = first();
  heads[column].querySelector("button").click();
  var down = first();
  var out = document.createElement("pre");
  out.id = "measured";
  out.textContent = "wide:" + wide.join(",") + ";up:" + up + ";down:" + down + ";width:" +
                    window.innerWidth;
  document.body.appendChild(out);
})();
</script>)";

// best's doubts about a sample, kept in its account, reach the row on the page with the reason.
TEST(ReportCommand, ListsTheSamplesBestDoubtsWithWhy) {
  support::ScopedTempDir dir;
  const CohortText text = support::cohortText(support::cohortOptions(7, 20, 20, 100, 10));
  std::string mother;  // the first mother's line: her alleles, then her number
  std::istringstream lines(text.parents);
  while (std::getline(lines, mother) && mother.starts_with('#')) {
  }
  writeFile("parents.PAR", text.parents);
  writeFile("sons.PRO", text.sons + mother.substr(0, mother.rfind(' ')) + "\n");
  ASSERT_EQ(runTools(dir.path(), {"best", "--calibrate", "0"}).status, 0);
  const support::ToolRun report = runTools(dir.path(), {"report"});
  ASSERT_EQ(report.status, 0) << report.err;
  const std::string html = readFile("report.html");
  std::string table = html.substr(html.find("id=\"look-table\""));
  table = table.substr(0, table.find("</table>"));
  const std::string id = mother.substr(mother.rfind(' ') + 1);
  EXPECT_TRUE(std::regex_search(
      table, std::regex("<tr><td>101</td>.*<td class=\"why\">the sample: its genotype is mother " +
                        id + "'s at 10 of the 10 loci typed in both: [^<]*</td></tr>")))
      << table;
  // Said beside its row, not again among best's lines on the run.
  EXPECT_EQ(html.find("<li>offspring 101 gets no confidence level"), std::string::npos);
}

// The example cohort's page after the README's path (plain best, report), rendered by a real
// browser at a desktop's width and a phone's: it loads without a console message, nothing but
// a box that scrolls is wider than the window, the numbers its DOM holds are those of best.tsv,
// counted here from the table itself, and the table of every offspring sorts.
TEST(ReportInBrowser, ExamplePageFitsBothWidthsAndShowsBestTsvsNumbers) {
  const std::string chromium = chromiumPath();
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps --browser installs it)";
  }
  support::ScopedTempDir dir;
  for (const char* table : {"parents.PAR", "sons.PRO"}) {
    std::filesystem::copy_file(std::filesystem::path(PARENTAGE_EXAMPLES) / table,
                               dir.path() / table);
  }
  ASSERT_EQ(runTools(dir.path(), {"best", "--calibrate", "1000"}).status, 0);
  const support::ToolRun report = runTools(dir.path(), {"report"});
  ASSERT_EQ(report.status, 0) << report.err;
  std::string page = readFile("report.html");
  page.insert(page.rfind("</body>"), MEASURE);
  writeFile("measure.html", page);
  // Headless Chromium keeps its window 500 pixels wide at least, a frame may be narrower; the
  // frame's body is copied out for the dump.
  const auto frameAt = [](int width) {
    return "<!DOCTYPE html><html><body><iframe id=\"frame\" src=\"measure.html\" width=\"" +
           std::to_string(width) +
           "\" height=\"900\"></iframe><div id=\"copy\"></div><script>"
           "document.getElementById('frame').onload = function () {"
           "document.getElementById('copy').innerHTML = this.contentDocument.body.innerHTML; };"
           "</script></body></html>";
  };

  std::map<std::string, int> expected;
  const std::vector<std::vector<std::string>> rows = support::tsvRows(readFile("best.tsv"));
  const std::vector<std::string>& header = rows[0];
  const auto at = [&header](const char* name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  double lowest = 1;
  double highest = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const bool mother = !rows[r][1].empty();
    const bool father = !rows[r][2].empty();
    const std::string level = rows[r][at("confidence")];
    const std::string top = "top-" + (level.empty() ? std::string("none") : level);
    expected[top] += 1;
    expected[top + (mother && father ? "-trio" : mother || father ? "-one" : "-none")] += 1;
    expected["n-offspring"] += 1;
    // A strict row is listed too where a relative of a named parent fits nearly as well.
    bool relative = false;
    for (const char* side : {"mother_vs_relative", "father_vs_relative"}) {
      const std::string& lod = rows[r][at(side)];
      relative = relative || (!lod.empty() && std::stod(lod) < RELATIVE_LOOK);
    }
    expected["n-look"] += level != "strict" || relative;
    if (mother && father) {
      expected["n-assigned"] += 1;
      expected["n-confidence-" + (level.empty() ? std::string("none") : level)] += 1;
    } else {
      expected[mother || father ? "n-partial" : "n-unassigned"] += 1;
    }
    lowest = std::min(lowest, std::stod(rows[r][at("posterior")]));
    highest = std::max(highest, std::stod(rows[r][at("posterior")]));
  }
  expected["run-offspring"] = static_cast<int>(rows.size()) - 1;
  EXPECT_EQ(expected["n-offspring"], 300);
  EXPECT_GT(expected["top-strict-trio"], 250);
  const auto threeDecimals = [](double x) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", x);
    return std::string(text);
  };

  for (const int width : {1280, 420}) {
    SCOPED_TRACE("width " + std::to_string(width));
    // Flags that keep a headless Chromium off this closed network, and a profile of its own.
    std::vector<std::string> args = {
        "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--hide-scrollbars", "--window-size=1320,960",
        // The frame's page is read from the one around it.
        "--allow-file-access-from-files", "--user-data-dir=" + (dir.path() / "profile").string(),
        "--enable-logging=stderr", "--v=0"};
    // Chromium's sandbox refuses to start as root, as CI runs.
    if (geteuid() == 0) args.emplace_back("--no-sandbox");
    args.push_back("--dump-dom");
    writeFile("frame.html", frameAt(width));
    args.push_back("file://" + (dir.path() / "frame.html").string());
    const support::Run browser = support::execute(dir.path(), {.program = chromium, .args = args});
    ASSERT_EQ(browser.status, 0) << browser.errors;
    // A fetch the page's policy blocks, or a fault of its script, is a console message.
    EXPECT_EQ(browser.errors.find(":CONSOLE"), std::string::npos) << browser.errors;
    const std::string& dom = browser.console;
    ASSERT_NE(dom.find("<h1>Parentage report</h1>"), std::string::npos) << dom.substr(0, 500);
    for (const auto& [id, count] : expected) {
      EXPECT_EQ(byId(dom, id), std::to_string(count)) << id;
    }
    EXPECT_EQ(byId(dom, "run-loci"), "10");
    EXPECT_EQ(byId(dom, "n-flagged-loci").empty(), false);
    EXPECT_EQ(byId(dom, "measured"), "wide:;up:" + threeDecimals(lowest) +
                                         ";down:" + threeDecimals(highest) +
                                         ";width:" + std::to_string(width));
  }
}

}  // namespace
