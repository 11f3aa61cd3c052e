/*
 * Renders small charts to SVG, reads the markup back as a flat list of elements and checks texts,
 * coordinates and series groups in it. parsed is the bridge: it passes the markup to parseXml,
 * reports a fault as a test failure and returns the elements, which textsOf and has then search.
 * Attribute values and texts stay escaped, so expected strings are written with entities. Series
 * styles, tick values and the PNG conversion are tested by calling their functions directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/runContext.h"
#include "plot/png.h"
#include "plot/svgPlot.h"

namespace {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // character data directly inside, entities left as written
};

// compare stops at the end of s, so an entity cut short, such as &am, is no match. i must not
// exceed the size, or compare throws.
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
  // Indices into elements rather than pointers, because push_back can move the elements while
  // their parents are still open. The last entry is the innermost open element.
  std::vector<std::size_t> open;
  std::size_t i = 0;
  bool rootClosed = false;
  // Without a closing ?> the sum wraps round to 1, and the question mark found there is then
  // reported as text outside the root.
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
      // emplace leaves an existing key alone and returns false in second, which is how a repeated
      // attribute is caught; operator[] would overwrite the first value unnoticed.
      if (!e.attributes.emplace(s.substr(j, eq - j), value).second) {
        return fault = "attribute given twice", false;
      }
      j = close + 1;
    }
    const bool empty = s.compare(j, 2, "/>") == 0;
    elements.push_back(e);
    if (!empty) open.push_back(elements.size() - 1);
    // An element that closes itself ends the document only if nothing encloses it: a lone
    // self-closed root sets the flag, a circle inside a group leaves it false.
    rootClosed = empty && open.empty();
    i = j + (empty ? 2 : 1);
  }
  if (!open.empty()) return fault = "unclosed " + elements[open.back()].name, false;
  return true;
}

std::vector<Element> parsed(const std::string& svg) {
  std::vector<Element> elements;
  std::string fault;
  // EXPECT and not ASSERT, since ASSERT returns without a value and this function has one to
  // return. After a fault the caller gets the elements read so far.
  EXPECT_TRUE(parseXml(svg, elements, fault)) << fault;
  return elements;
}

std::vector<std::string> textsOf(const std::vector<Element>& elements) {
  std::vector<std::string> texts;
  for (const Element& e : elements) {
    if (e.name == "text") texts.push_back(e.text);
  }
  return texts;
}

bool has(const std::vector<std::string>& texts, const std::string& wanted) {
  return std::find(texts.begin(), texts.end(), wanted) != texts.end();
}

// Covers the renderer's edge cases: reserved characters in a title and a series name, radii with
// uneven gaps, and a second panel whose third series equals its first. Several tests expect
// exactly these numbers and names.
LineChart sweepLike() {
  LineChart chart;
  chart.title = "Trios & radius <test>";
  chart.xLabel = "radius";
  chart.x = {0, 2, 4, 8};
  chart.marked = 4;
  chart.markedLabel = "suggested radius 4";
  chart.panels = {{"% of all 300 offspring", {{"one trio", {68, 92, 86, 45}}}, 100},
                  {"% of the 280 offspring with both parents sampled",
                   {{"true trio listed", {70, 95, 99, 100}},
                    {"true \"only\"", {60, 80, 90, 50}},
                    {"best trio true", {70, 95, 99, 100}}},
                   100}};
  return chart;
}

TEST(SvgPlot, ChartParsesWithEachPanelsShareTitleAMarkerPerRadiusAndTheRule) {
  const LineChart chart = sweepLike();
  const std::string svg = svgDocument(svgLineChart(chart));
  const std::vector<Element> elements = parsed(svg);
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements[0].name, "svg");
  EXPECT_EQ(elements[0].attributes.at("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(elements[0].attributes.at("width"), "800");

  const std::vector<std::string> texts = textsOf(elements);
  for (const char* expected :
       {"Trios &amp; radius &lt;test&gt;", "radius", "% of all 300 offspring",
        "% of the 280 offspring with both parents sampled", "suggested radius 4", "0", "2", "4",
        "8", "one trio", "true &quot;only&quot;"}) {
    EXPECT_TRUE(has(texts, expected)) << expected;
  }
  // Uneven radii: ticks at the measured ones only, no 6.
  EXPECT_FALSE(has(texts, "6"));

  // Each series is a group named for it: one path through every radius, a marker at each.
  std::vector<std::string> names;
  std::vector<double> ruleX;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const Element& e = elements[k];
    if (e.name == "line" && e.attributes.count("class") && e.attributes.at("class") == "marked") {
      ruleX.push_back(std::stod(e.attributes.at("x1")));
    }
    if (e.name != "g" || !e.attributes.count("data-name")) continue;
    names.push_back(e.attributes.at("data-name"));
    int paths = 0;
    int markers = 0;
    // The list has no nesting, so a group's content is taken to run up to the next g. A circle
    // drawn after the last group would be counted as one of its markers.
    for (std::size_t j = k + 1; j < elements.size() && elements[j].name != "g"; ++j) {
      if (elements[j].name == "path") {
        ++paths;
        const std::string& d = elements[j].attributes.at("d");
        EXPECT_EQ(d[0], 'M');
        // One M and three L make four points, one for each of the radii 0, 2, 4 and 8.
        EXPECT_EQ(std::count(d.begin(), d.end(), 'L'), 3) << d;
      }
      markers += elements[j].name == "circle" || elements[j].name == "polygon";
    }
    EXPECT_EQ(paths, 1) << names.back();
    EXPECT_EQ(markers, 4) << names.back();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"one trio", "true trio listed",
                                             "true &quot;only&quot;", "best trio true"}));
  // The rule stands at radius 4 of 0..8 in both panels: half-way along the 480-pixel axis.
  EXPECT_EQ(ruleX, (std::vector<double>{310, 310}));
}

// The fault this guards: "best trio true" drawn exactly on "true trio listed" hid it.
TEST(SvgPlot, SeriesThatCoincideStayApartInStyleAndAreNoted) {
  const std::vector<std::string> texts = textsOf(parsed(svgLineChart(sweepLike())));
  EXPECT_TRUE(has(texts,
                  "&quot;best trio true&quot; lies on &quot;true trio listed&quot; at every "
                  "radius"));
  EXPECT_FALSE(has(texts,
                   "&quot;true &quot;only&quot;&quot; lies on &quot;true trio "
                   "listed&quot; at every radius"));

  LineChart partly = sweepLike();
  // 95 becomes 90 at radius 2, while 70, 99 and 100 still coincide at 0, 4 and 8.
  partly.panels[1].series[2].y = {70, 90, 99, 100};
  EXPECT_TRUE(has(textsOf(parsed(svgLineChart(partly))),
                  "&quot;best trio true&quot; lies on &quot;true trio listed&quot; at radius 0, "
                  "4, 8"));

  // A later series is narrower than the one it may lie on, and differs in dash or marker.
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const SeriesStyle& a = seriesStyle(i);
    const SeriesStyle& b = seriesStyle(i + 1);
    EXPECT_TRUE(std::string(a.dash) != b.dash || std::string(a.marker) != b.marker);
  }
  EXPECT_GT(seriesStyle(3).width, seriesStyle(4).width);
  EXPECT_GT(seriesStyle(4).width, seriesStyle(5).width);
}

struct Lab {
  double lightness, hue;  // CIELAB L* and the hue angle in degrees
};

// Takes #rrggbb through linear light and XYZ to lightness and hue. White gives x, y and z near 1
// and a lightness of 100; black gives 0, with a and b both 0 and therefore a hue that means
// nothing.
Lab labOf(const std::string& hex) {
  const auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  double rgb[3];
  for (int k = 0; k < 3; ++k)
    rgb[k] = linear(std::stoi(hex.substr(1 + 2 * k, 2), nullptr, 16) / 255.0);
  const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
  const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
  // The straight piece takes over near zero, where the cube root is too steep; at 0 it gives
  // 16/116, which the 116 * f(y) - 16 below turns into lightness 0.
  const auto f = [](double v) { return v > 0.008856 ? std::cbrt(v) : 7.787 * v + 16.0 / 116; };
  const double a = 500 * (f(x) - f(y));
  const double b = 200 * (f(y) - f(z));
  return {116 * f(y) - 16, std::atan2(b, a) * 180 / 3.14159265358979};
}

// Two oranges told "one trio" from "true trio the only trio" apart by a shade: series that share
// a panel now differ both in lightness and in hue (black, with no hue, by lightness alone).
TEST(SvgPlot, NeighbouringColoursDifferInHueAndLightness) {
  for (std::size_t i = 0; i + 1 < 7; ++i) {
    // Each style meets its next two, so any three in a row differ pairwise; the min stops at style
    // 6, the last one tested.
    for (std::size_t j = i + 1; j < std::min<std::size_t>(i + 3, 7); ++j) {
      SCOPED_TRACE(std::to_string(i) + " and " + std::to_string(j));
      const Lab a = labOf(seriesStyle(i).colour);
      const Lab b = labOf(seriesStyle(j).colour);
      EXPECT_GE(std::abs(a.lightness - b.lightness), 15);
      // remainder folds the difference into -180 to 180: hues of 170 and -170 differ by 340, which
      // becomes -20, so the distance is 20.
      const double hue = std::abs(std::remainder(a.hue - b.hue, 360.0));
      if (a.lightness > 5 && b.lightness > 5) {
        EXPECT_GE(hue, 30);
      }
    }
  }
}

// A sweep of one radius: a path of one point draws nothing, so the marker shows it, mid-axis.
TEST(SvgPlot, OnePointIsAMarkerMidAxis) {
  LineChart chart;
  // The span of x is zero here, so scaling by (x - min) / (max - min) would be 0 / 0; the expected
  // centre is (70 + 550) / 2 = 310.
  chart.x = {4};
  chart.panels = {{"% of all 10 offspring", {{"one trio", {70}}}, 100}};
  std::vector<std::string> centres;
  for (const Element& e : parsed(svgLineChart(chart))) {
    if (e.name == "circle" && e.attributes.count("cx")) {
      centres.push_back(e.attributes.at("cx") + "," + e.attributes.at("cy"));
    }
  }
  // x mid-way along 70..550; y 70 of 100 on the 200 pixels above 236 (10 + 26 + 200). The
  // legend's sample marker follows.
  ASSERT_EQ(centres.size(), 2u);
  EXPECT_EQ(centres[0], "310,96");
}

TEST(SvgPlot, BarChartHasABarAndItsCountPerClass) {
  BarChart chart;
  chart.title = "posterior";
  chart.xLabel = "posterior of the best trio";
  chart.yLabel = "offspring (of 12)";
  chart.bars = {"< 0.5", "0.5-0.8", "0.8-0.95", ">= 0.95"};
  chart.counts = {1, 0, 3, 8};
  const std::vector<Element> elements = parsed(svgBarChart(chart));
  std::vector<double> heights;
  for (const Element& e : elements) {
    // Bars are told by their x: a rect without one is passed over and does not upset the count of
    // four.
    if (e.name == "rect" && e.attributes.count("x")) {
      heights.push_back(std::stod(e.attributes.at("height")));
    }
  }
  ASSERT_EQ(heights.size(), 4u);
  // An empty class keeps a bar of height 0, so bars and classes still match by position.
  EXPECT_EQ(heights[1], 0);
  EXPECT_NEAR(heights[2] / heights[3], 3.0 / 8, 1e-9);
  const std::vector<std::string> texts = textsOf(elements);
  for (const char* expected : {"offspring (of 12)", "&lt; 0.5", "&gt;= 0.95", "8", "3"}) {
    EXPECT_TRUE(has(texts, expected)) << expected;
  }
}

TEST(Png, RendersTheChartWhereRsvgConvertIsInstalled) {
  EXPECT_TRUE(wantsPng("sweep.png"));
  EXPECT_TRUE(wantsPng("dir/Sweep.PNG"));
  EXPECT_FALSE(wantsPng("sweep.svg"));
  EXPECT_FALSE(wantsPng("png"));
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to the program path of a default RunContext; an empty result stands
  // for no renderer found.
  const std::string renderer = pngRenderer(path != nullptr ? path : RunContext{}.programPath);
  if (renderer.empty()) {
    GTEST_SKIP() << "rsvg-convert is not installed (scripts/install-deps --png or --ci)";
  }
  const std::optional<std::string> png = pngOf(svgDocument(svgLineChart(sweepLike())), renderer);
  ASSERT_TRUE(png.has_value());
  // Signature, chunk length, chunk type, width and height fill 8 + 4 + 4 + 4 + 4 = 24 bytes, so
  // bytes 16 to 19 read below exist.
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The IHDR chunk's width, big-endian: the chart's own 800 pixels.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>((*png)[k]); };
  EXPECT_EQ((byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19), 800);
  EXPECT_FALSE(pngOf("<svg", renderer).has_value());
}

TEST(SvgPlot, TicksAreRoundAndCoverTheRange) {
  EXPECT_EQ(niceTicks(0, 100, 5), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  // The last tick may pass the maximum, and 5 is a target and not a count: 93 gets six ticks up to
  // 100, 7 gets five up to 8.
  EXPECT_EQ(niceTicks(0, 93, 5), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(niceTicks(0, 7, 5), (std::vector<double>{0, 2, 4, 6, 8}));
  // An empty range still gets an axis.
  EXPECT_EQ(niceTicks(0, 0, 5).size(), 6u);
  EXPECT_DOUBLE_EQ(niceTicks(0, 0, 5).back(), 1);
}

}  // namespace
