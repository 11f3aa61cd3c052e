#include "plot/svgPlot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

constexpr double LEFT = 80;
constexpr double RIGHT = 230;  // room for the legend
constexpr double TOP = 50;
constexpr double BOTTOM = 70;
constexpr double AREA_WIDTH = PLOT_WIDTH - LEFT - RIGHT;
constexpr double AREA_HEIGHT = PLOT_HEIGHT - TOP - BOTTOM;

// Colour-blind-safe (Okabe-Ito).
constexpr std::array<std::string_view, 7> COLOURS = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                                     "#E69F00", "#56B4E9", "#000000"};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string s(text);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s == "-0" ? "0" : s;
}

// A tick label: no trailing zeros, no exponent for the values a chart of counts needs.
std::string label(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string text(double x, double y, std::string_view anchor, std::string_view content,
                 std::string_view extra = "") {
  return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" +
         std::string(anchor) + "\"" + std::string(extra) + ">" + escaped(content) + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, std::string_view style) {
  return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
         "\" y2=\"" + number(y2) + "\" " + std::string(style) + "/>\n";
}

}  // namespace

std::vector<double> niceTicks(double low, double high, int count) {
  if (!(high > low)) high = low + 1;
  const double rough = (high - low) / std::max(1, count);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= rough) break;
  }
  std::vector<double> ticks;
  const double first = std::floor(low / step) * step;
  for (int i = 0;; ++i) {
    const double t = first + i * step;
    ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    if (t >= high - step * 1e-9) break;
  }
  return ticks;
}

std::string svgLinePlot(const LinePlot& plot) {
  double largest = 0;
  for (const PlotSeries& s : plot.series) {
    for (const double y : s.y) largest = std::max(largest, y);
  }
  const std::vector<double> yTicks = niceTicks(0, plot.yMax > 0 ? plot.yMax : largest, 5);
  const double yTop = yTicks.back();
  // One x alone sits mid-axis, with a unit either side.
  const bool single = plot.x.empty() || plot.x.back() == plot.x.front();
  const double xLow = plot.x.empty() ? 0 : plot.x.front() - (single ? 1 : 0);
  const double xHigh = single ? xLow + 2 : plot.x.back();
  const std::vector<double> xTicks = plot.x.size() <= 12 ? plot.x : niceTicks(xLow, xHigh, 8);
  auto px = [&](double x) { return LEFT + (x - xLow) / (xHigh - xLow) * AREA_WIDTH; };
  auto py = [&](double y) { return TOP + AREA_HEIGHT - y / yTop * AREA_HEIGHT; };

  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"500\" "
      "viewBox=\"0 0 800 500\" font-family=\"sans-serif\" font-size=\"13\">\n"
      "<rect width=\"800\" height=\"500\" fill=\"white\"/>\n";
  svg += text(LEFT + AREA_WIDTH / 2, 28, "middle", plot.title, " font-size=\"16\"");
  svg += "<g class=\"axes\" stroke=\"#333\" stroke-width=\"1\">\n";
  svg += line(LEFT, TOP, LEFT, TOP + AREA_HEIGHT, "");
  svg += line(LEFT, TOP + AREA_HEIGHT, LEFT + AREA_WIDTH, TOP + AREA_HEIGHT, "");
  svg += "</g>\n<g class=\"ticks\">\n";
  for (const double t : yTicks) {
    const double y = py(t);
    svg += line(LEFT - 5, y, LEFT, y, "stroke=\"#333\"");
    svg += line(LEFT, y, LEFT + AREA_WIDTH, y, "stroke=\"#ddd\"");
    svg += text(LEFT - 8, y + 4, "end", label(t));
  }
  for (const double t : xTicks) {
    const double x = px(t);
    svg += line(x, TOP + AREA_HEIGHT, x, TOP + AREA_HEIGHT + 5, "stroke=\"#333\"");
    svg += text(x, TOP + AREA_HEIGHT + 20, "middle", label(t));
  }
  svg += "</g>\n";
  svg += text(LEFT + AREA_WIDTH / 2, PLOT_HEIGHT - 20, "middle", plot.xLabel);
  svg += text(22, TOP + AREA_HEIGHT / 2, "middle", plot.yLabel,
              " transform=\"rotate(-90 22 " + number(TOP + AREA_HEIGHT / 2) + ")\"");

  svg += "<g class=\"series\" fill=\"none\" stroke-width=\"2.5\">\n";
  for (std::size_t i = 0; i < plot.series.size(); ++i) {
    const PlotSeries& s = plot.series[i];
    std::string d;
    for (std::size_t k = 0; k < s.y.size() && k < plot.x.size(); ++k) {
      d += (k == 0 ? "M" : " L") + number(px(plot.x[k])) + " " + number(py(s.y[k]));
    }
    const std::string dash = s.dashed ? " stroke-dasharray=\"7 4\"" : "";
    svg += "<path d=\"" + d + "\" stroke=\"";
    svg += COLOURS[i % COLOURS.size()];
    svg += "\"" + dash + "><title>" + escaped(s.name) + "</title></path>\n";
    // A path of one point draws nothing: a dot shows it.
    if (s.y.size() == 1 && !plot.x.empty()) {
      svg += "<circle cx=\"" + number(px(plot.x[0])) + "\" cy=\"" + number(py(s.y[0])) +
             "\" r=\"4\" fill=\"" + std::string(COLOURS[i % COLOURS.size()]) + "\"/>\n";
    }
  }
  svg += "</g>\n<g class=\"legend\">\n";
  const double legendX = LEFT + AREA_WIDTH + 20;
  for (std::size_t i = 0; i < plot.series.size(); ++i) {
    const double y = TOP + 10 + 24 * static_cast<double>(i);
    const std::string dash = plot.series[i].dashed ? " stroke-dasharray=\"7 4\"" : "";
    svg += line(
        legendX, y, legendX + 28, y,
        "stroke=\"" + std::string(COLOURS[i % COLOURS.size()]) + "\" stroke-width=\"2.5\"" + dash);
    svg += text(legendX + 36, y + 4, "start", plot.series[i].name);
  }
  svg += "</g>\n</svg>\n";
  return svg;
}
