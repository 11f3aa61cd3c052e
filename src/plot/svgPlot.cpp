/*
 * Builds line and bar charts as SVG text: small helpers each return an element as a string, and
 * the two chart functions append them to a body. Values pass through niceTicks, whose last tick
 * sets the top of the y axis, then through a mapping to pixels, where y grows downwards.
 * svgLineChart stacks its panels from the top and knows its height only once they are laid out, so
 * the opening svg tag is joined on last. Text from the caller is escaped on its way in.
 */
#include "plot/svgPlot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "report/text.h"

namespace {

// Tick labels end 8 pixels left of the axis, and axis titles and notes start 40 left of it, all
// within this margin.
constexpr double LEFT = 70;
constexpr double LEGEND = 250;  // room for the legend, right of the plot
constexpr double AREA_WIDTH = PLOT_WIDTH - LEFT - LEGEND;
constexpr double PANEL_HEIGHT = 200;
constexpr double AXIS_TITLE = 26;  // above each panel, where a long share's title fits
constexpr double X_LABELS = 24;    // tick labels under each panel
constexpr double NOTE = 16;        // one line of note
constexpr double LEGEND_ROW = 22;

// In panel order: any two of three neighbours differ in hue and in CIELAB lightness (L about 71,
// 22, 44, 79, 0, 32, 54), and the lines narrow, so a later series drawn on an earlier one leaves it
// visible: the wide light ring of the fourth holds the thin dark line of the sixth.
constexpr std::array<SeriesStyle, 7> STYLES = {{
    {"#E69F00", "", "circle", 4.5},
    {"#332288", "9 4", "square", 3},
    {"#117733", "2 3", "triangle", 2},
    {"#88CCEE", "", "circle", 6},
    {"#000000", "9 4", "triangle", 3},
    {"#882255", "3 3", "square", 1.5},
    {"#D55E00", "", "diamond", 2.5},
}};

// Coordinates keep one decimal and lose a final ".0", which shortens the page: 12.0 gives "12" and
// 12.5 stays. A small negative such as -0.04 rounds to "-0.0", is cut to "-0" and comes out as
// "0".
std::string number(double value) {
  std::string s = fixed(value, 1);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s == "-0" ? "0" : s;
}

// A tick label: no trailing zeros, no exponent for the values a chart of counts needs.
std::string label(double value) {
  // Six significant digits with an exponent and a sign take far less than 32 characters, so the
  // text is not cut.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Only `content` is escaped. `extra` goes into the tag as it is, so it must be finished attributes
// with a leading space.
std::string text(double x, double y, std::string_view anchor, std::string_view content,
                 std::string_view extra = "") {
  return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" +
         std::string(anchor) + "\"" + std::string(extra) + ">" + markupEscaped(content) +
         "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, std::string_view style) {
  return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
         "\" y2=\"" + number(y2) + "\" " + std::string(style) + "/>\n";
}

}  // namespace

// Works for element text and for attributes in double quotes. Each input character is looked at
// once, so the "&" of an entity just written is not escaped again, and the bytes of a UTF-8 letter
// pass through unchanged.
std::string markupEscaped(std::string_view text) {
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

// Ticks at multiples of 1, 2, 5 or 10 times a power of ten, reaching from at or below `low` to at
// or above `high`. For 0 to 37 with a count of 4, rough is 9.25 and power 1, so the step is 10 and
// the ticks are 0, 10, 20, 30, 40. The count is a guide to the step, not a promise. An empty or
// reversed range becomes one unit long, so the logarithm gets a positive number and the result has
// at least two ticks.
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
  // Each tick is computed from its index, so rounding errors do not add up over the steps. The
  // tolerance of a billionth of a step turns a residue near zero into a true 0, and stops an extra
  // tick when the last one falls just short of `high`.
  for (int i = 0;; ++i) {
    const double t = first + i * step;
    ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    if (t >= high - step * 1e-9) break;
  }
  return ticks;
}

// Styles repeat after the seventh: index 7 gives the first again.
const SeriesStyle& seriesStyle(std::size_t index) { return STYLES[index % STYLES.size()]; }

namespace {

// A marker of `style` centred on (x, y), filled except for the wide light circle, whose hollow
// centre leaves room for a marker drawn on it.
std::string marker(const SeriesStyle& style, double x, double y) {
  const std::string colour = style.colour;
  const std::string_view shape = style.marker;
  if (shape == "circle") {
    // Among the styles above only the fourth, 6 wide, passes this test. Its ring of radius 7 and
    // stroke 3 leaves a white centre of radius 5.5.
    const bool hollow = style.width > 5;
    return "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"" +
           (hollow ? "7" : "4.5") + "\" fill=\"" + (hollow ? "white" : colour) + "\" stroke=\"" +
           colour + "\" stroke-width=\"" + (hollow ? "3" : "1") + "\"/>\n";
  }
  std::string points;
  if (shape == "square") {
    points = number(x - 4) + "," + number(y - 4) + " " + number(x + 4) + "," + number(y - 4) + " " +
             number(x + 4) + "," + number(y + 4) + " " + number(x - 4) + "," + number(y + 4);
  } else if (shape == "triangle") {
    points = number(x) + "," + number(y - 5.5) + " " + number(x + 5) + "," + number(y + 3.5) + " " +
             number(x - 5) + "," + number(y + 3.5);
  } else {
    points = number(x) + "," + number(y - 5.5) + " " + number(x + 5.5) + "," + number(y) + " " +
             number(x) + "," + number(y + 5.5) + " " + number(x - 5.5) + "," + number(y);
  }
  return "<polygon points=\"" + points + "\" fill=\"" + colour + "\"/>\n";
}

std::string dashOf(const SeriesStyle& style) {
  const std::string_view dash = style.dash;
  return dash.empty() ? "" : " stroke-dasharray=\"" + std::string(dash) + "\"";
}

// "radius 6, 8, 10" or "every radius": where two series of a panel are too close to tell apart.
std::string coincidence(const std::vector<double>& x, const PlotSeries& a, const PlotSeries& b,
                        double yTop, const std::string& xLabel) {
  std::string where;
  std::size_t count = 0;
  const std::size_t n = std::min({x.size(), a.y.size(), b.y.size()});
  for (std::size_t k = 0; k < n; ++k) {
    // A hundredth of the axis is 2 pixels of the 200 pixel panel: with yTop 40, values up to 0.4
    // apart count as one.
    if (std::abs(a.y[k] - b.y[k]) <= yTop / 100) {
      where += (count++ == 0 ? "" : ", ") + label(x[k]);
    }
  }
  if (count == 0) return "";
  // With a single point the value itself is named, since "every" would say less.
  return count == n && n > 1 ? "every " + xLabel : xLabel + " " + where;
}

// Starts from 0, so a panel with no series or only zeros gives 0, and niceTicks then makes an axis
// from 0 to 1.
double largestOf(const PlotPanel& panel) {
  double largest = 0;
  for (const PlotSeries& s : panel.series) {
    for (const double y : s.y) largest = std::max(largest, y);
  }
  return largest;
}

}  // namespace

std::string svgLineChart(const LineChart& chart) {
  // One x alone sits mid-axis, with a unit either side.
  const bool single = chart.x.empty() || chart.x.back() == chart.x.front();
  // The x values must be in ascending order, as the first and last are taken as the range. A lone
  // x of 6 gives 5 to 7 and so lands in the middle; no x at all gives 0 to 2, which keeps px from
  // dividing by zero.
  const double xLow = chart.x.empty() ? 0 : chart.x.front() - (single ? 1 : 0);
  const double xHigh = single ? xLow + 2 : chart.x.back();
  const std::vector<double> xTicks = chart.x.size() <= 12 ? chart.x : niceTicks(xLow, xHigh, 8);
  const auto px = [&](double x) { return LEFT + (x - xLow) / (xHigh - xLow) * AREA_WIDTH; };

  std::string body;
  // `top` is the running y position where the next panel starts. An untitled chart of one panel
  // without notes goes 10, area from 36 to 236, 260 under the tick labels, 282 under the axis
  // title, and 296 as the final height.
  double top = chart.title.empty() ? 10 : 44;
  if (!chart.title.empty()) {
    body += text(LEFT + AREA_WIDTH / 2, 26, "middle", chart.title, " font-size=\"16\"");
  }
  std::size_t styleIndex = 0;
  for (std::size_t p = 0; p < chart.panels.size(); ++p) {
    const PlotPanel& panel = chart.panels[p];
    // A yMax of 0 or less means the axis is fitted to the panel's own data. The last tick is above
    // 0 in either case, so py can divide by it.
    const std::vector<double> yTicks =
        niceTicks(0, panel.yMax > 0 ? panel.yMax : largestOf(panel), 4);
    const double yTop = yTicks.back();
    const double areaTop = top + AXIS_TITLE;
    const double areaBottom = areaTop + PANEL_HEIGHT;
    const auto py = [&](double y) { return areaBottom - y / yTop * PANEL_HEIGHT; };

    body += "<g class=\"panel\">\n";
    body += text(LEFT - 40, top + 14, "start", panel.yLabel, " class=\"axis-title\"");
    body += "<g class=\"axes\" stroke=\"#333\" stroke-width=\"1\">\n";
    body += line(LEFT, areaTop, LEFT, areaBottom, "");
    body += line(LEFT, areaBottom, LEFT + AREA_WIDTH, areaBottom, "");
    body += "</g>\n<g class=\"ticks\">\n";
    for (const double t : yTicks) {
      const double y = py(t);
      body += line(LEFT - 5, y, LEFT, y, "stroke=\"#333\"");
      body += line(LEFT, y, LEFT + AREA_WIDTH, y, "stroke=\"#e4e4e4\"");
      body += text(LEFT - 8, y + 4, "end", label(t));
    }
    for (const double t : xTicks) {
      const double x = px(t);
      body += line(x, areaBottom, x, areaBottom + 5, "stroke=\"#333\"");
      body += text(x, areaBottom + 19, "middle", label(t));
    }
    body += "</g>\n";
    // Drawn before the series, so that lines and markers lie over the rule.
    if (chart.marked) {
      const double x = px(*chart.marked);
      body +=
          line(x, areaTop, x, areaBottom,
               "class=\"marked\" stroke=\"#666\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"");
    }

    // Styles run on from panel to panel, so series in different panels do not share one until
    // seven are used. The legend below starts from this saved index to match its lines.
    const std::size_t firstStyle = styleIndex;
    for (const PlotSeries& s : panel.series) {
      const SeriesStyle& style = seriesStyle(styleIndex++);
      body += "<g class=\"series\" data-name=\"" + markupEscaped(s.name) + "\">\n<title>" +
              markupEscaped(s.name) + "</title>\n";
      std::string d;
      for (std::size_t k = 0; k < s.y.size() && k < chart.x.size(); ++k) {
        d += (k == 0 ? "M" : " L") + number(px(chart.x[k])) + " " + number(py(s.y[k]));
      }
      body += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + style.colour +
              "\" stroke-width=\"" + number(style.width) + "\"" + dashOf(style) + "/>\n";
      // A second pass puts the markers over the whole line, and both passes stop at the shorter of
      // x and y.
      for (std::size_t k = 0; k < s.y.size() && k < chart.x.size(); ++k) {
        body += marker(style, px(chart.x[k]), py(s.y[k]));
      }
      body += "</g>\n";
    }

    body += "<g class=\"legend\">\n";
    for (std::size_t i = 0; i < panel.series.size(); ++i) {
      const SeriesStyle& style = seriesStyle(firstStyle + i);
      const double x = LEFT + AREA_WIDTH + 20;
      const double y = areaTop + 10 + LEGEND_ROW * static_cast<double>(i);
      // The sample is capped at a width of 4, while the marker still gets the full style and so
      // keeps its hollow form.
      body += line(x, y, x + 30, y,
                   "stroke=\"" + std::string(style.colour) + "\" stroke-width=\"" +
                       number(std::min(style.width, 4.0)) + "\"" + dashOf(style));
      body += marker(style, x + 15, y);
      body += text(x + 38, y + 4, "start", panel.series[i].name);
    }
    // The rule's key sits under the first panel's series, clear of every line.
    if (p == 0 && chart.marked) {
      // The key takes the row after the last series: with three series it sits 66 pixels below the
      // first row.
      const double x = LEFT + AREA_WIDTH + 20;
      const double y = areaTop + 10 + LEGEND_ROW * static_cast<double>(panel.series.size());
      body +=
          line(x, y, x + 30, y, "stroke=\"#666\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"");
      body += text(x + 38, y + 4, "start", chart.markedLabel);
    }
    body += "</g>\n";

    double below = areaBottom + X_LABELS;
    // The panels share one x axis, so its title appears only under the last.
    if (p + 1 == chart.panels.size()) {
      body += text(LEFT + AREA_WIDTH / 2, below + 12, "middle", chart.xLabel);
      below += 22;
    }
    // Each pair is compared once, and the later series is named as lying on the earlier because it
    // is drawn over it. A note moves `below` down, so the next panel and the final height make
    // room for it.
    for (std::size_t i = 0; i < panel.series.size(); ++i) {
      for (std::size_t j = i + 1; j < panel.series.size(); ++j) {
        const std::string where =
            coincidence(chart.x, panel.series[i], panel.series[j], yTop, chart.xLabel);
        if (where.empty()) continue;
        body += text(
            LEFT - 40, below + 12, "start",
            "\"" + panel.series[j].name + "\" lies on \"" + panel.series[i].name + "\" at " + where,
            " class=\"note\" font-size=\"12\" fill=\"#444\"");
        below += NOTE;
      }
    }
    body += "</g>\n";
    top = below + 14;
  }
  const std::string height = number(top);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(PLOT_WIDTH) +
         "\" height=\"" + height + "\" viewBox=\"0 0 " + std::to_string(PLOT_WIDTH) + " " + height +
         "\" font-family=\"sans-serif\" font-size=\"13\" role=\"img\">\n<title>" +
         markupEscaped(chart.title) +
         "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" + body + "</svg>\n";
}

std::string svgBarChart(const BarChart& chart) {
  constexpr double WIDTH = PLOT_WIDTH - 40;
  constexpr double BAR_LEFT = 70;
  constexpr double BAR_AREA_WIDTH = WIDTH - BAR_LEFT - 20;
  constexpr double AREA_TOP = 70;
  constexpr double AREA_HEIGHT = 200;
  constexpr double AREA_BOTTOM = AREA_TOP + AREA_HEIGHT;
  double largest = 0;
  for (const double c : chart.counts) largest = std::max(largest, c);
  const std::vector<double> yTicks = niceTicks(0, largest, 4);
  const double yTop = yTicks.back();
  const auto py = [&](double y) { return AREA_BOTTOM - y / yTop * AREA_HEIGHT; };
  // No bars counts as one slot, which avoids a division by zero.
  const double slot =
      BAR_AREA_WIDTH / static_cast<double>(std::max<std::size_t>(1, chart.bars.size()));

  std::string body;
  body += text(BAR_LEFT + BAR_AREA_WIDTH / 2, 26, "middle", chart.title, " font-size=\"16\"");
  body += text(BAR_LEFT - 40, 54, "start", chart.yLabel, " class=\"axis-title\"");
  body += "<g class=\"ticks\">\n";
  for (const double t : yTicks) {
    body += line(BAR_LEFT - 5, py(t), BAR_LEFT + BAR_AREA_WIDTH, py(t), "stroke=\"#e4e4e4\"");
    body += text(BAR_LEFT - 8, py(t) + 4, "end", label(t));
  }
  body += "</g>\n<g class=\"bars\">\n";
  for (std::size_t k = 0; k < chart.bars.size() && k < chart.counts.size(); ++k) {
    const double x = BAR_LEFT + slot * static_cast<double>(k);
    const double y = py(chart.counts[k]);
    // A bar fills the middle 80% of its slot, leaving a tenth free on either side. Its height is
    // measured from the baseline up, since an SVG rectangle grows downwards from its y.
    body += "<rect x=\"" + number(x + slot * 0.1) + "\" y=\"" + number(y) + "\" width=\"" +
            number(slot * 0.8) + "\" height=\"" + number(AREA_BOTTOM - y) +
            "\" fill=\"#332288\"><title>" + markupEscaped(chart.bars[k]) + ": " +
            label(chart.counts[k]) + "</title></rect>\n";
    body += text(x + slot / 2, y - 5, "middle", label(chart.counts[k]), " class=\"count\"");
    body += text(x + slot / 2, AREA_BOTTOM + 18, "middle", chart.bars[k], " font-size=\"12\"");
  }
  body += "</g>\n";
  body += line(BAR_LEFT, AREA_BOTTOM, BAR_LEFT + BAR_AREA_WIDTH, AREA_BOTTOM, "stroke=\"#333\"");
  body += text(BAR_LEFT + BAR_AREA_WIDTH / 2, AREA_BOTTOM + 44, "middle", chart.xLabel);
  const int height = static_cast<int>(AREA_BOTTOM + 60);
  // WIDTH is a double, so label prints it without the six decimals that std::to_string would add.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + label(WIDTH) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + label(WIDTH) + " " +
         std::to_string(height) +
         "\" font-family=\"sans-serif\" font-size=\"13\" role=\"img\">\n<title>" +
         markupEscaped(chart.title) +
         "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" + body + "</svg>\n";
}

// The chart functions return a bare svg element, which can sit inside an HTML page. A document of
// its own gets the XML declaration, which must come before everything else; it promises UTF-8, so
// titles and names must be in that encoding.
std::string svgDocument(const std::string& svg) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg;
}
