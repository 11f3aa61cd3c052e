#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "plot/svgPlot.h"

namespace {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // character data directly inside, entities left as written
};

bool entityAt(const std::string& s, std::size_t i) {
  for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
    if (s.compare(i, std::char_traits<char>::length(e), e) == 0) return true;
  }
  return false;
}

// A strict reader of the XML subset a hand-written SVG uses: declaration, nested elements with
// quoted attributes, character data with the five entities. Fails on anything else, so a
// document it accepts also parses in a browser. Returns the elements in document order.
bool parseXml(const std::string& s, std::vector<Element>& elements, std::string& fault) {
  std::vector<std::size_t> open;
  std::size_t i = 0;
  bool rootClosed = false;
  if (s.rfind("<?xml ", 0) == 0) i = s.find("?>") + 2;
  while (i < s.size()) {
    if (s[i] != '<') {
      if (s[i] == '&' && !entityAt(s, i)) return fault = "bare & at " + std::to_string(i), false;
      if (open.empty() && !std::isspace(static_cast<unsigned char>(s[i]))) {
        return fault = "text outside the root", false;
      }
      if (!open.empty()) elements[open.back()].text.push_back(s[i]);
      ++i;
      continue;
    }
    if (s.compare(i, 2, "</") == 0) {
      const std::size_t end = s.find('>', i);
      if (end == std::string::npos || open.empty()) return fault = "stray end tag", false;
      if (s.substr(i + 2, end - i - 2) != elements[open.back()].name) {
        return fault = "end tag " + s.substr(i + 2, end - i - 2) + " closes " +
                       elements[open.back()].name,
               false;
      }
      open.pop_back();
      rootClosed = open.empty();
      i = end + 1;
      continue;
    }
    if (rootClosed) return fault = "a second root", false;
    Element e;
    std::size_t j = i + 1;
    while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '-')) ++j;
    e.name = s.substr(i + 1, j - i - 1);
    if (e.name.empty()) return fault = "a tag without a name", false;
    for (;;) {
      while (j < s.size() && s[j] == ' ') ++j;
      if (s.compare(j, 2, "/>") == 0 || s[j] == '>') break;
      const std::size_t eq = s.find('=', j);
      if (eq == std::string::npos || s[eq + 1] != '"') return fault = "unquoted attribute", false;
      const std::size_t close = s.find('"', eq + 2);
      const std::string value = s.substr(eq + 2, close - eq - 2);
      if (value.find('<') != std::string::npos) return fault = "< in an attribute", false;
      for (std::size_t k = 0; k < value.size(); ++k) {
        if (value[k] == '&' && !entityAt(value, k)) return fault = "bare & in attribute", false;
      }
      if (!e.attributes.emplace(s.substr(j, eq - j), value).second) {
        return fault = "attribute given twice", false;
      }
      j = close + 1;
    }
    const bool empty = s.compare(j, 2, "/>") == 0;
    elements.push_back(e);
    if (!empty) open.push_back(elements.size() - 1);
    rootClosed = empty && open.empty();
    i = j + (empty ? 2 : 1);
  }
  if (!open.empty()) return fault = "unclosed " + elements[open.back()].name, false;
  return true;
}

TEST(SvgPlot, DocumentParsesWithAxesTicksLegendAndOnePathPerSeries) {
  LinePlot plot;
  plot.title = "Trios & radius <test>";
  plot.xLabel = "radius";
  plot.yLabel = "% of offspring";
  plot.x = {0, 2, 4, 6, 8};
  plot.series = {{"no trio", {30, 6, 5, 4, 3}},
                 {"one trio", {68, 92, 86, 70, 45}},
                 {"true \"only\"", {67, 92, 86, 69, 44}, true}};
  plot.yMax = 100;
  const std::string svg = svgLinePlot(plot);

  std::vector<Element> elements;
  std::string fault;
  ASSERT_TRUE(parseXml(svg, elements, fault)) << fault;
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements[0].name, "svg");
  EXPECT_EQ(elements[0].attributes["width"], "800");
  EXPECT_EQ(elements[0].attributes["height"], "500");
  EXPECT_EQ(elements[0].attributes["xmlns"], "http://www.w3.org/2000/svg");

  std::vector<std::string> paths;
  std::vector<std::string> texts;
  int lines = 0;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    if (elements[k].name == "path") {
      // The series' name rides along as the path's tooltip.
      ASSERT_LT(k + 1, elements.size());
      paths.push_back(elements[k + 1].text);
      const std::string& d = elements[k].attributes["d"];
      EXPECT_EQ(d[0], 'M');
      EXPECT_EQ(std::count(d.begin(), d.end(), 'L'), 4) << d;
    }
    if (elements[k].name == "text") texts.push_back(elements[k].text);
    lines += elements[k].name == "line";
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"no trio", "one trio", "true &quot;only&quot;"}));
  for (const char* expected : {"Trios &amp; radius &lt;test&gt;", "radius", "% of offspring", "0",
                               "20", "100", "8", "no trio", "true &quot;only&quot;"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
  // Two axes, a tick and a grid line per y tick (0..100 by 20), a tick per x, a legend sample per
  // series.
  EXPECT_EQ(lines, 2 + 2 * 6 + 5 + 3);
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
}

// A sweep of one radius: each series is one point, which a path alone would not show.
TEST(SvgPlot, OnePointIsADotMidAxis) {
  LinePlot plot;
  plot.x = {4};
  plot.series = {{"no trio", {30}}, {"one trio", {70}}};
  plot.yMax = 100;
  std::vector<Element> elements;
  std::string fault;
  ASSERT_TRUE(parseXml(svgLinePlot(plot), elements, fault)) << fault;
  std::vector<std::string> dots;
  for (Element& e : elements) {
    if (e.name == "circle") dots.push_back(e.attributes["cx"] + "," + e.attributes["cy"]);
  }
  // x mid-way between 80 and 570; y 30 and 70 of 100 on the 380 pixels above 430.
  EXPECT_EQ(dots, (std::vector<std::string>{"325,316", "325,164"}));
}

TEST(SvgPlot, TicksAreRoundAndCoverTheRange) {
  EXPECT_EQ(niceTicks(0, 100, 5), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(niceTicks(0, 93, 5), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(niceTicks(0, 7, 5), (std::vector<double>{0, 2, 4, 6, 8}));
  // An empty range still gets an axis.
  EXPECT_EQ(niceTicks(0, 0, 5).size(), 6u);
  EXPECT_DOUBLE_EQ(niceTicks(0, 0, 5).back(), 1);
}

}  // namespace
