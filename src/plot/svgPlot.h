#pragma once

// Charts as SVG, written by hand so that plotting needs no library: sweep's chart and the HTML
// report's. Each is an <svg> element that stands alone in a file (after svgDocument) or inline in
// a page. Drawn so as not to mislead:
// - every series has its own colour (differing from the others of its panel in hue and in
//   lightness), dash and marker, and is drawn thinner than the one before it, so a series lying
//   on another still shows; where two coincide, a note under the panel says so;
// - a marker stands at every measured x, and x ticks are the measured values, so uneven steps
//   show as such;
// - a share names its denominator in its axis title, which the caller words as its text does.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PlotSeries {
  std::string name;
  std::vector<double> y;  // one value per x of the chart
};

// One panel of a chart; panels are stacked and share the x axis.
struct PlotPanel {
  std::string yLabel;  // the unit, with the denominator of a share: "% of 2000 offspring"
  std::vector<PlotSeries> series;
  double yMax = 0;  // top of the y axis; 0 takes a round value above the largest y
};

struct LineChart {
  std::string title;
  std::string xLabel;
  std::vector<double> x;  // ascending, the measured points
  std::vector<PlotPanel> panels;
  std::optional<double> marked;  // an x drawn as a rule across every panel, such as a suggestion
  std::string markedLabel;
};

// Bars of counts over named classes, such as a histogram's bins.
struct BarChart {
  std::string title;
  std::string xLabel;
  std::string yLabel;
  std::vector<std::string> bars;  // the labels under the bars
  std::vector<double> counts;     // one per bar
};

inline constexpr int PLOT_WIDTH = 800;

// The series' style, by its place across the chart's panels: colour, dash pattern, marker.
struct SeriesStyle {
  const char* colour;
  const char* dash;  // empty for a solid line
  const char* marker;
  double width;
};
const SeriesStyle& seriesStyle(std::size_t index);

std::string svgLineChart(const LineChart& chart);
std::string svgBarChart(const BarChart& chart);
// The element with the XML declaration in front, as a file of its own.
std::string svgDocument(const std::string& svg);

// Round tick values from `low` to at least `high`, about `count` of them, on steps of 1, 2 or 5
// times a power of ten.
std::vector<double> niceTicks(double low, double high, int count);

// `text` fit for SVG or HTML markup: &, <, > and " written as entities.
std::string markupEscaped(std::string_view text);
