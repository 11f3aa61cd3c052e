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
#include "formats/lociTable.h"
#include "plot/htmlReport.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "support.h"

namespace {

using support::byId;
using support::readFile;
using support::runTools;
using support::writeFile;

// One offspring of every kind: trios strict, relaxed and without a level (below the posterior
// worth a look), a single mother, none.
constexpr char BEST_TSV[] =
    "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
    "trios\tloci\toffsets\tconfidence\n"
    "1\t3\t2001\t0.9990\t0.9990\t0.9990\t21.5000\t6.2000\t2\t10\t0,0,0,0,0,0,0,0,0,0\tstrict\n"
    "2\t4\t2002\t0.8500\t0.9000\t0.8700\t12.1000\t\t1\t10\t0,0,0,0,0,0,0,0,0,0\trelaxed\n"
    "3\t3\t2002\t0.6200\t0.9000\t0.7000\t8.0000\t0.1000\t3\t9\t0,0,0,0,-,0,0,0,0,0\t\n"
    "4\t5\t\t0.9000\t0.9500\t\t4.0000\t1.0000\t0\t10\t0,0,0,0,0,0,0,0,0,0\t\n"
    "5\t\t\t0.9900\t\t\t0.0000\t\t0\t0\t\t\n";

TEST(HtmlReport, CountsEveryOffspringOnceAndListsThoseToLookAt) {
  const BestRows best = parseBestRows(BEST_TSV, "best.tsv");
  ASSERT_EQ(best.rows.size(), 5u);
  const AssignmentCounts a = countAssignments(best);
  EXPECT_EQ(a.offspring, 5);
  EXPECT_EQ(a.assigned, 3);
  EXPECT_EQ(a.partial, 1);
  EXPECT_EQ(a.unassigned, 1);
  EXPECT_EQ(a.lowPosterior, 1);
  EXPECT_EQ(a.byConfidence,
            (std::vector<std::pair<std::string, int>>{{"strict", 1}, {"relaxed", 1}, {"", 1}}));
  // Strict rows are not in doubt, whatever their shape; no level before relaxed; a doubt about
  // the sample after both.
  std::vector<int> ranks;
  for (const BestRow& r : best.rows) ranks.push_back(doubtRank(r, false));
  EXPECT_EQ(ranks, (std::vector<int>{-1, 1, 0, 0, 0}));
  EXPECT_EQ(doubtRank(best.rows[3], true), 2);
}

// The rows to look at in order of doubt: no level and relaxed by posterior, then the doubted
// samples, then strict rows that a relative of a named parent would explain nearly as well,
// each with why it is there.
TEST(HtmlReport, LooksFirstAtLowPosteriorsThenDoubtedSamplesThenRelatives) {
  ReportContents c;
  c.bestFile = "best.tsv";
  // offspring, mother, father, posterior, confidence, lod against each parent's relative
  const auto rowOf = [](const std::string& who, const std::string& posterior, const char* level,
                        const char* relatives) {
    const std::vector<std::string> sides = support::tsvRows(who)[0];
    return who + "\t" + posterior + "\t" + (sides[1].empty() ? "" : posterior) + "\t" +
           (sides[2].empty() ? "" : posterior) + "\t10.0\t\t0\t10\t\t" + level + "\t" + relatives +
           "\n";
  };
  c.best = parseBestRows(
      "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
      "trios\tloci\toffsets\tconfidence\tmother_vs_relative\tfather_vs_relative\n" +
          rowOf("1\t3\t2001", "0.9990", "strict", "4.1000\t3.9000") +
          rowOf("2\t3\t2002", "0.9980", "strict", "0.3000\t4.0000") +
          rowOf("3\t4\t2002", "0.8500", "relaxed", "2.0000\t2.0000") +
          rowOf("4\t4\t2001", "0.6200", "", "2.0000\t2.0000") +
          rowOf("5\t5\t2001", "0.9900", "", "3.0000\t3.0000") +
          rowOf("6\t\t2003", "0.4000", "", "\t0.5000") +
          rowOf("7\t5\t2003", "0.9970", "strict", "3.0000\t0.1000"),
      "best.tsv");
  c.sampleDoubts[5] = "its genotype is offspring 9's <b>";
  c.sampleDoubts[42] = "of an offspring best.tsv does not hold";
  const std::string html = htmlReport(c);
  EXPECT_EQ(byId(html, "n-look"), "6");
  std::string table = html.substr(html.find("id=\"look-table\""));
  table = table.substr(0, table.find("</table>"));
  std::vector<std::string> order;
  std::vector<std::string> why;
  const std::regex row("<tr><td>(\\d+)</td>.*?<td class=\"why\">([^<]*)</td></tr>");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
       it != std::sregex_iterator(); ++it) {
    order.push_back((*it)[1]);
    why.push_back((*it)[2]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"6", "4", "3", "5", "7", "2"}));
  ASSERT_EQ(why.size(), 6u);
  EXPECT_EQ(why[0],
            "posterior below every level; an unsampled relative of the father would fit nearly as "
            "well (lod 0.50 against it)");
  EXPECT_EQ(why[2], "relaxed, not strict");
  EXPECT_EQ(why[3], "the sample: its genotype is offspring 9's &lt;b&gt;");
  EXPECT_EQ(why[4],
            "an unsampled relative of the father would fit nearly as well (lod 0.10 "
            "against it)");
  EXPECT_EQ(why[5],
            "an unsampled relative of the mother would fit nearly as well (lod 0.30 "
            "against it)");
}

// best --families on: a family label (a letter first) is an inferred unsampled parent, a number a
// sampled one. The section counts each label once, the offspring of each, and adds them to the
// sampled parents of the rows with a level; a table without labels says nothing of them.
TEST(HtmlReport, FamiliesLineCountsTheInferredUnsampledParents) {
  ReportContents c;
  c.bestFile = "best.tsv";
  // Each row: the named parents' posteriors, then lod to offsets, which say nothing here.
  const auto row = [](const char* start, const char* posteriors, const char* level,
                      const char* families) {
    return std::string(start) + "\t" + posteriors + "\t0.0000\t\t0\t0\t\t" + level + "\t" +
           families + "\n";
  };
  c.best = parseBestRows(
      "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
      "trios\tloci\toffsets\tconfidence\tmother_family\tfather_family\n" +
          row("1\t3\t2001\t0.9990", "0.9990\t0.9990", "strict", "3\t2001") +
          row("2\t\t2001\t0.9900", "\t0.9900", "strict", "M1\t2001") +
          row("3\t\t2002\t0.9900", "\t0.9900", "strict", "M1\t2002") +
          row("4\t\t\t0.9500", "\t", "", "M2\tF1") + row("5\t\t\t0.9500", "\t", "", "M2\tF1") +
          row("6\t\t\t0.9000", "\t", "", "\t"),
      "best.tsv");
  const std::string html = htmlReport(c);
  EXPECT_EQ(byId(html, "n-mothers-contributing"), "1");
  EXPECT_EQ(byId(html, "n-fathers-contributing"), "2");
  EXPECT_EQ(byId(html, "n-unsampled-mothers"), "2");
  EXPECT_EQ(byId(html, "n-unsampled-fathers"), "1");
  EXPECT_NE(html.find("2</span> mothers of 4 offspring"), std::string::npos) << html;
  EXPECT_NE(html.find("1</span> fathers of 2 offspring; with those above, 3 mothers and 3 "
                      "fathers bred, sampled and not."),
            std::string::npos);

  c.best = parseBestRows(BEST_TSV, "best.tsv");
  const std::string without = htmlReport(c);
  EXPECT_EQ(without.find("n-unsampled-mothers"), std::string::npos);
  EXPECT_EQ(without.find("Not sampled, inferred"), std::string::npos);
}

// With recorded parents the run counts the rows that keep them and those the data reject;
// without, it says nothing of them.
TEST(HtmlReport, RunCountsTheRecordsKeptAndRejected) {
  ReportContents c;
  c.bestFile = "best.tsv";
  std::string text = BEST_TSV;
  text.insert(text.find('\n'), "\tknown");
  const char* known[] = {"kept", "rejected", "", "kept", "kept"};
  std::size_t at = text.find('\n') + 1;
  for (const char* k : known) {
    at = text.find('\n', at);
    text.insert(at, std::string("\t") + k);
    at += std::string(k).size() + 2;
  }
  c.best = parseBestRows(text, "best.tsv");
  const std::string html = htmlReport(c);
  EXPECT_EQ(byId(html, "run-known-kept"), "3");
  EXPECT_EQ(byId(html, "run-known-rejected"), "1");
  c.best = parseBestRows(BEST_TSV, "best.tsv");
  EXPECT_EQ(htmlReport(c).find("run-known"), std::string::npos);
}

// The families, counted by hand from a small best.tsv: the rows with a level only, a partial
// row's named side too, each size in its bucket, and the largest with ties by number.
TEST(HtmlReport, FamiliesCountTheRowsWithALevel) {
  const auto rowOf = [](const std::string& who, const char* level) {
    const std::vector<std::string> sides = support::tsvRows(who)[0];
    return who + "\t0.9900\t" + (sides[1].empty() ? "" : "0.9900") + "\t" +
           (sides[2].empty() ? "" : "0.9900") + "\t10.0\t\t0\t10\t\t" + level + "\n";
  };
  ReportContents c;
  c.bestFile = "best.tsv";
  c.best = parseBestRows(
      "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
      "trios\tloci\toffsets\tconfidence\n" +
          rowOf("1\t3\t2001", "strict") + rowOf("2\t3\t2001", "strict") +
          rowOf("3\t3\t2001", "relaxed") + rowOf("4\t3\t2002", "strict") +
          rowOf("5\t4\t2001", "strict") + rowOf("6\t4\t", "strict") + rowOf("7\t\t2003", "strict") +
          rowOf("8\t\t", "strict") +
          // No level: none of its parents counts.
          rowOf("9\t9\t2009", ""),
      "best.tsv");
  const std::string html = htmlReport(c);
  EXPECT_EQ(byId(html, "n-mothers-contributing"), "2");
  EXPECT_EQ(byId(html, "n-fathers-contributing"), "3");
  EXPECT_EQ(byId(html, "n-pairs"), "3");

  std::string sizes = html.substr(html.find("id=\"family-sizes\""));
  sizes = sizes.substr(0, sizes.find("</table>"));
  std::map<std::string, std::string> bySize;  // offspring each: mothers, fathers, pairs
  const std::regex row(
      "<tr><td>([^<]+)</td><td class=\"n\">(\\d+)</td><td class=\"n\">(\\d+)</td>"
      "<td class=\"n\">(\\d+)</td></tr>");
  for (auto it = std::sregex_iterator(sizes.begin(), sizes.end(), row);
       it != std::sregex_iterator(); ++it) {
    bySize[(*it)[1]] = (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str();
  }
  EXPECT_EQ(bySize, (std::map<std::string, std::string>{{"1", "0 2 2"},
                                                        {"2", "1 0 0"},
                                                        {"3-5", "1 1 1"},
                                                        {"6-10", "0 0 0"},
                                                        {"11-20", "0 0 0"},
                                                        {"21 or more", "0 0 0"}}));
  EXPECT_NE(html.find("<ol><li>3: 4</li><li>4: 2</li></ol>"), std::string::npos);
  EXPECT_NE(html.find("<ol><li>2001: 4</li><li>2002: 1</li><li>2003: 1</li></ol>"),
            std::string::npos);
  EXPECT_NE(html.find("<ol><li>3 &times; 2001: 3</li><li>3 &times; 2002: 1</li>"
                      "<li>4 &times; 2001: 1</li></ol>"),
            std::string::npos);
}

// A locus may be called "combined": only loci's last row, all loci, sums the panel up.
TEST(HtmlReport, ALocusCalledCombinedIsCountedAsALocus) {
  ReportContents c;
  c.bestFile = "best.tsv";
  c.best = parseBestRows(BEST_TSV, "best.tsv");
  c.lociFile = "loci.tsv";
  c.loci = parseTsvTable(
      "locus\tHo\ncombined\t0.8\nL2\t0.3\n" + std::string(COMBINED_ROW) + "\t0.55\n", "loci.tsv");
  const std::string html = htmlReport(c);
  EXPECT_NE(html.find("<p>2 loci from loci.tsv;"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>combined</td>"), std::string::npos);
  EXPECT_NE(html.find("<tr class=\"combined\"><td>all loci</td>"), std::string::npos);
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
  // Nothing is fetched: one inline script, no links, images or style URLs, a policy that
  // allows no fetch, and the only http is the SVG namespace name.
  for (const char* fetch : {"<link", "<img", "url(", "src=\"", "@import", "fetch(", "XMLHttp"}) {
    EXPECT_EQ(html.find(fetch), std::string::npos) << fetch;
  }
  EXPECT_EQ(html.find("<script"), html.rfind("<script"));
  EXPECT_NE(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("content=\"default-src 'none';"), std::string::npos);
  std::string withoutNamespace =
      std::regex_replace(html, std::regex("xmlns=\"http://www.w3.org/2000/svg\"|http-equiv"), "");
  EXPECT_EQ(withoutNamespace.find("http"), std::string::npos);

  for (const auto& [id, value] :
       std::vector<std::pair<std::string, std::string>>{{"n-offspring", "5"},
                                                        {"n-assigned", "3"},
                                                        {"n-confidence-strict", "1"},
                                                        {"n-confidence-relaxed", "1"},
                                                        {"n-confidence-none", "1"},
                                                        {"n-partial", "1"},
                                                        {"n-unassigned", "1"},
                                                        {"n-look", "4"},
                                                        {"n-flagged-loci", "2"},
                                                        {"run-offspring", "5"},
                                                        {"run-mothers", "3"},
                                                        {"run-loci", "10"},
                                                        {"run-radius", "4 "}}) {
    EXPECT_EQ(byId(html, id), value) << id;
  }
  // Names first, escaped.
  EXPECT_NE(html.find("<td>O-4 &lt;b&gt; (4)</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>F-5 (5)</td>"), std::string::npos);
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
    big += std::to_string(k) + "\t\t\t0.5000\t\t\t0.0000\t\t0\t0\t\t\n";
  }
  many.best = parseBestRows(big, "best.tsv");
  many.tables.reset();
  const std::string longPage = htmlReport(many);
  EXPECT_EQ(byId(longPage, "n-look"), std::to_string(4 + LOOK_LIMIT + 5));
  std::string table = longPage.substr(longPage.find("id=\"look-table\""));
  table = table.substr(0, table.find("</table>"));
  std::size_t listed = 0;
  for (std::size_t at = table.find("<tr><td>"); at != std::string::npos;
       at = table.find("<tr><td>", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, static_cast<std::size_t>(LOOK_LIMIT));
  EXPECT_NE(longPage.find("best.tsv holds every row"), std::string::npos);

  // Without a table of the loci the panel says how to get one.
  c.loci.reset();
  EXPECT_NE(htmlReport(c).find("<code>--loci</code>"), std::string::npos);
}

}  // namespace
