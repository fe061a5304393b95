/*
 * Draws the plot by appending SVG elements to one string. The points are scanned first for the
 * frequency and value ranges, which fix one shared x axis and a y axis for each plot. These axes
 * then turn values into pixels for the grid, the curves and the corner marker alike, so all of
 * them line up. Elements are painted in the order they are appended, so later ones cover earlier
 * ones.
 */
#include "tools/response/bode_svg.h"

#include <cmath>
#include <cstdio>

#include "tools/common/markup_text.h"
#include "tools/response/response_output.h"

namespace {

constexpr double kWidth = 860, kHeight = 660;
constexpr double kLeft = 80, kRight = 830;              // the plots' x extent
constexpr double kGainTop = 50, kGainBottom = 310;      // the gain plot's y extent
constexpr double kPhaseTop = 370, kPhaseBottom = 610;   // the phase plot's
constexpr const char* kGainColour = "#1f5fbf";
constexpr const char* kPhaseColour = "#c0392b";

std::string fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

struct Axis {
  double low, high;  // values at the two ends
  double a, b;       // pixel = a + b * (value or its log)
  bool log;
  // On a log axis `v` must be above 0; callers skip points without a positive frequency before
  // they come here.
  double pixel(double v) const { return a + b * (log ? std::log10(v) : v); }
};

// Solves a + b * v for the two ends. 10 to 1000 on a log axis from pixel 80 to 830 gives b = 750 /
// 2 = 375 and a = 80 - 375 = -295, so 100 lands at 455, halfway. The two ends must differ, or the
// division is by zero.
Axis axisBetween(double low, double high, double fromPixel, double toPixel, bool log) {
  const double l = log ? std::log10(low) : low, h = log ? std::log10(high) : high;
  const double b = (toPixel - fromPixel) / (h - l);
  return Axis{low, high, fromPixel - b * l, b, log};
}

// A tick step of 1, 2 or 5 times a power of ten giving four to ten ticks.
double tickStep(double span) {
  // The span must be above 0 for the logarithm. A span of 7 gives raw 1.17, decade 1 and a step of
  // 2.
  const double raw = span / 6;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double step : {1.0, 2.0, 5.0}) {
    if (step * decade >= raw) return step * decade;
  }
  // Reached when raw lies above 5 decades: a span of 40 gives raw 6.67, so the step is 10.
  return 10 * decade;
}

// The range of the valid values of `which` (0: gain, 1: phase), widened to
// whole ticks; `fallback` when there are none.
void valueRange(const std::vector<ResponsePoint>& points, int which, double fallbackLow, double fallbackHigh,
                double* low, double* high, double* step) {
  bool any = false;
  double lo = 0, hi = 0;
  for (const ResponsePoint& p : points) {
    double v = 0;
    const bool valid = which == 0 ? gainOf(p, &v) : p.phase.valid;
    if (which == 1) v = p.phase.value;
    if (!valid) continue;
    // `any` makes the first valid value replace the initial zeros, which would otherwise count as
    // readings and stretch the range to 0.
    lo = any && lo < v ? lo : v;
    hi = any && hi > v ? hi : v;
    any = true;
  }
  if (!any) lo = fallbackLow, hi = fallbackHigh;
  // A flat curve has no span to divide into ticks, so it gets some room: -3 alone becomes -3.5 to
  // -2.5, the step 0.2, and the axis -3.6 to -2.4.
  if (hi - lo < 1) lo -= 0.5, hi += 0.5;
  *step = tickStep(hi - lo);
  *low = std::floor(lo / *step) * *step;
  *high = std::ceil(hi / *step) * *step;
}

std::string line(double x1, double y1, double x2, double y2, const char* cls) {
  return "<line class=\"" + std::string(cls) + "\" x1=\"" + fixed(x1) + "\" y1=\"" + fixed(y1) + "\" x2=\"" +
         fixed(x2) + "\" y2=\"" + fixed(y2) + "\"/>\n";
}

// `content` is escaped here, but `extra` goes into the tag as it is: it must be whole attributes
// with a space in front.
std::string text(double x, double y, const std::string& content, const char* anchor, const char* extra = "") {
  return "<text x=\"" + fixed(x) + "\" y=\"" + fixed(y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">" +
         markupEscaped(content) + "</text>\n";
}

// The frame, the grid and the labels of one plot.
std::string plotFrame(const Axis& x, const Axis& y, double step, double top, double bottom, const std::string& label) {
  std::string svg = "<rect class=\"frame\" x=\"" + fixed(kLeft) + "\" y=\"" + fixed(top) + "\" width=\"" +
                    fixed(kRight - kLeft) + "\" height=\"" + fixed(bottom - top) + "\"/>\n";
  // The small offsets keep a logarithm that is off by rounding, such as 2.9999999999 for 1000,
  // from adding or losing a decade.
  const int firstDecade = static_cast<int>(std::floor(std::log10(x.low) + 1e-9));
  const int lastDecade = static_cast<int>(std::ceil(std::log10(x.high) - 1e-9));
  for (int d = firstDecade; d <= lastDecade; ++d) {
    for (int m = 1; m <= 9; ++m) {
      const double f = m * std::pow(10.0, d);
      // The last decade runs past the axis: for 10 to 1000, d = 3 keeps only m = 1 and drops 2000
      // to 9000.
      if (f < x.low * (1 - 1e-9) || f > x.high * (1 + 1e-9)) continue;
      svg += line(x.pixel(f), top, x.pixel(f), bottom, m == 1 ? "grid major" : "grid");
      if (m == 1) svg += text(x.pixel(f), bottom + 18, engineeringText(f), "middle");
    }
  }
  // Repeated adding gathers rounding errors; the slack keeps the top tick from being lost to them.
  for (double v = y.low; v <= y.high + step * 1e-6; v += step) {
    // For the same reason the tick at zero may come out as something like 1e-17, which the label
    // would show; it is snapped to 0.
    const double at = std::fabs(v) < step * 1e-6 ? 0 : v;
    svg += line(kLeft, y.pixel(at), kRight, y.pixel(at), "grid major");
    char number[32];
    std::snprintf(number, sizeof number, "%g", at);
    svg += text(kLeft - 8, y.pixel(at) + 4, number, "end");
  }
  const double middle = (top + bottom) / 2;
  svg += text(22, middle, label, "middle",
              (" transform=\"rotate(-90 22 " + fixed(middle) + ")\"").c_str());
  return svg;
}

// The curve of `which` as one path, a new stroke after each gap, and a dot a point.
std::string curve(const std::vector<ResponsePoint>& points, int which, const Axis& x, const Axis& y,
                  const char* cls, const char* colour) {
  std::string d, dots;
  bool drawing = false;
  for (const ResponsePoint& p : points) {
    double v = 0;
    const bool valid = which == 0 ? gainOf(p, &v) : p.phase.valid;
    if (which == 1) v = p.phase.value;
    // A gap lifts the pen: the next good point starts with M instead of L, so no line bridges the
    // missing reading.
    if (!valid || !(p.hz > 0)) {
      drawing = false;
      continue;
    }
    d += std::string(drawing ? " L" : (d.empty() ? "M" : " M")) + fixed(x.pixel(p.hz)) + " " + fixed(y.pixel(v));
    // A point with gaps on both sides has only an M in the path, which draws no line; its dot is
    // what makes it visible.
    dots += "<circle cx=\"" + fixed(x.pixel(p.hz)) + "\" cy=\"" + fixed(y.pixel(v)) + "\" r=\"2.5\"/>";
    drawing = true;
  }
  std::string svg = "<path class=\"" + std::string(cls) + "\" fill=\"none\" stroke=\"" + colour +
                    "\" stroke-width=\"2\" d=\"" + d + "\"/>\n";
  return svg + "<g class=\"" + cls + "-points\" fill=\"" + colour + "\">" + dots + "</g>\n";
}

}  // namespace

std::string engineeringText(double value) {
  static const struct {
    double scale;
    const char* prefix;
  } prefixes[] = {{1e9, " G"}, {1e6, " M"}, {1e3, " k"}, {1, ""}, {1e-3, " m"}};
  // Goes from the largest prefix down and takes the first that fits, so 1500 becomes "1.5 k" and
  // 0.5 becomes "500 m". The slack lets a 1000 that is just short by rounding read "1 k". The last
  // entry takes whatever is smaller still.
  for (const auto& p : prefixes) {
    if (std::fabs(value) >= p.scale * (1 - 1e-9) || p.scale == 1e-3) {
      char text[32];
      std::snprintf(text, sizeof text, "%g%s", value / p.scale, p.prefix);
      return text;
    }
  }
  return "0";
}

std::string bodeSvg(const std::vector<ResponsePoint>& points, const std::string& title) {
  double lowHz = 0, highHz = 0;
  for (const ResponsePoint& p : points) {
    if (!(p.hz > 0)) continue;
    // 0 stands for "none yet", which no accepted frequency can be.
    lowHz = lowHz == 0 || p.hz < lowHz ? p.hz : lowHz;
    highHz = p.hz > highHz ? p.hz : highHz;
  }
  if (lowHz == 0) lowHz = 1, highHz = 10;
  // Whole decades when the sweep spans more than one; a decade around a single frequency.
  double low = std::pow(10.0, std::floor(std::log10(lowHz) + 1e-9));
  double high = std::pow(10.0, std::ceil(std::log10(highHz) - 1e-9));
  // Floor and ceiling meet when the sweep is one frequency on a power of ten: 100 Hz gets 100 to
  // 1000. A single 50 Hz already has 10 to 100.
  if (high <= low) high = low * 10;
  const Axis x = axisBetween(low, high, kLeft, kRight, true);

  double gainLow, gainHigh, gainStep, phaseLow, phaseHigh, phaseStep;
  valueRange(points, 0, -20, 0, &gainLow, &gainHigh, &gainStep);
  valueRange(points, 1, -90, 0, &phaseLow, &phaseHigh, &phaseStep);
  // The bottom pixel goes with the low value because SVG's y grows downwards; b is therefore
  // negative.
  const Axis gainY = axisBetween(gainLow, gainHigh, kGainBottom, kGainTop, false);
  const Axis phaseY = axisBetween(phaseLow, phaseHigh, kPhaseBottom, kPhaseTop, false);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fixed(kWidth) + "\" height=\"" + fixed(kHeight) +
         "\" viewBox=\"0 0 " + fixed(kWidth) + " " + fixed(kHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<style>.frame{fill:#fff;stroke:#444}.grid{stroke:#e4e4e4}.grid.major{stroke:#c8c8c8}"
         ".marker{stroke:#2e7d32;stroke-dasharray:5 4}</style>\n";
  // The background must come first, and each frame, filled white, before its grid and curve, or it
  // would hide them.
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n";
  svg += text(kWidth / 2, 28, title, "middle", " font-size=\"16\"");
  svg += plotFrame(x, gainY, gainStep, kGainTop, kGainBottom, "Gain (dB)");
  svg += plotFrame(x, phaseY, phaseStep, kPhaseTop, kPhaseBottom, "Phase (\xC2\xB0)");
  svg += text((kLeft + kRight) / 2, kPhaseBottom + 40, "Frequency (Hz)", "middle");
  svg += curve(points, 0, x, gainY, "gain", kGainColour);
  svg += curve(points, 1, x, phaseY, "phase", kPhaseColour);

  double corner = 0;
  if (minus3DbFrequency(points, &corner)) {
    double reference = 0;
    // Finds the gain the corner is measured from, that of the first point having one, so that the
    // circle sits 3 dB below it on the gain plot.
    for (const ResponsePoint& p : points) {
      if (gainOf(p, &reference)) break;
    }
    const double cx = x.pixel(corner), cy = gainY.pixel(reference - 3);
    svg += "<g class=\"minus3db\">\n" + line(cx, kGainTop, cx, kGainBottom, "marker") + line(cx, kPhaseTop, cx, kPhaseBottom, "marker");
    svg += "<circle cx=\"" + fixed(cx) + "\" cy=\"" + fixed(cy) + "\" r=\"5\" fill=\"none\" stroke=\"#2e7d32\" stroke-width=\"2\"/>\n";
    char label[64];
    std::snprintf(label, sizeof label, "-3 dB at %.4g Hz", corner);
    svg += text(cx + 8, cy - 8, label, "start", " fill=\"#2e7d32\"") + "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}
