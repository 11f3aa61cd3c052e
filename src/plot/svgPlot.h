#pragma once

// A line chart as a standalone SVG document, 800 x 500, readable in any browser: framed axes with
// ticks and labels, one <path> per series (the only paths in the document), a dot for a series of
// one point, a legend beside the plot. Written by hand, so that plotting needs no library.

#include <string>
#include <vector>

struct PlotSeries {
  std::string name;
  std::vector<double> y;  // one value per x
  bool dashed = false;    // tells apart a series that may lie on another
};

struct LinePlot {
  std::string title;
  std::string xLabel;
  std::string yLabel;
  std::vector<double> x;  // ascending
  std::vector<PlotSeries> series;
  double yMax = 0;  // top of the y axis; 0 takes a round value above the largest y
};

inline constexpr int PLOT_WIDTH = 800;
inline constexpr int PLOT_HEIGHT = 500;

std::string svgLinePlot(const LinePlot& plot);

// Round tick values from `low` to at least `high`, about `count` of them, on steps of 1, 2 or 5
// times a power of ten.
std::vector<double> niceTicks(double low, double high, int count);
