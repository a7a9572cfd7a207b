// A plain SVG line chart: fixed canvas, linear axes with round tick steps,
// markers for every measured patch (aliased ones drawn as red crosses).
#include "report_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The margins leave 760 - 70 - 190 = 500 by 500 - 60 - 60 = 380 for the axes.
const double kWidth = 760, kHeight = 500;
// The wide right margin holds the legend.
const double kLeft = 70, kRight = 190, kTop = 60, kBottom = 60;  // margins around the axes

// Makes text fit for SVG content and quoted attributes. Each character is replaced once, so the &
// of an entity is not escaped again.
std::string esc(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '&') o += "&amp;";
    else if (c == '<') o += "&lt;";
    else if (c == '>') o += "&gt;";
    else if (c == '"') o += "&quot;";
    else o += c;
  }
  return o;
}

std::string fmt(const char* f, double v) {
  char buf[64];
  snprintf(buf, sizeof buf, f, v);
  return buf;
}

// A round step (1, 2 or 5 times a power of ten) giving about `ticks` ticks.
double tick_step(double range, int ticks) {
  // range must be above 0 for the logarithm. Range 10.5 with 8 ticks: raw is 1.3125, p is 1, and 2
  // is the first step not below raw.
  const double raw = range / ticks;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * p) return m * p;
  // A raw step above 5 * p, such as 7, takes the next power, 10.
  return 10 * p;
}

// Maps data to canvas units. SVG's y grows downward, so py(0) is 440, the bottom edge, and
// py(y_max) is 60; px runs from 70 to 570. Both maxima must be above 0.
struct Axes {
  double x_max, y_max;
  double px(double f) const { return kLeft + f / x_max * (kWidth - kLeft - kRight); }
  double py(double m) const { return kHeight - kBottom - m / y_max * (kHeight - kTop - kBottom); }
};

// Draws nothing for an empty list, so its id is then absent from the document. An empty dash means
// a solid line.
void polyline(std::ostream& out, const std::vector<std::pair<double, double>>& pts, const Axes& a,
              const char* colour, const char* dash, const char* id) {
  if (pts.empty()) return;
  out << "<polyline id=\"" << id << "\" fill=\"none\" stroke=\"" << colour
      << "\" stroke-width=\"2\"" << (dash[0] ? std::string(" stroke-dasharray=\"") + dash + "\"" : "")
      << " points=\"";
  for (const auto& p : pts) out << fmt("%.1f", a.px(p.first)) << ',' << fmt("%.1f", a.py(p.second)) << ' ';
  out << "\"/>\n";
}

void draw_axes(std::ostream& out, const Axes& a, const std::string& quantity) {
  const double xs = tick_step(a.x_max, 8), ys = tick_step(a.y_max, 8);
  // The small allowance keeps a last tick that adding up steps has pushed just past the maximum.
  for (double f = 0; f <= a.x_max + 1e-9; f += xs) {
    out << "<line x1=\"" << fmt("%.1f", a.px(f)) << "\" y1=\"" << a.py(0) << "\" x2=\""
        << fmt("%.1f", a.px(f)) << "\" y2=\"" << a.py(a.y_max) << "\" stroke=\"#e0e0e0\"/>\n";
    out << "<text x=\"" << fmt("%.1f", a.px(f)) << "\" y=\"" << a.py(0) + 18
        << "\" text-anchor=\"middle\" font-size=\"12\">" << fmt("%g", f) << "</text>\n";
  }
  for (double m = 0; m <= a.y_max + 1e-9; m += ys) {
    out << "<line x1=\"" << kLeft << "\" y1=\"" << fmt("%.1f", a.py(m)) << "\" x2=\"" << a.px(a.x_max)
        << "\" y2=\"" << fmt("%.1f", a.py(m)) << "\" stroke=\"#e0e0e0\"/>\n";
    out << "<text x=\"" << kLeft - 8 << "\" y=\"" << fmt("%.1f", a.py(m) + 4)
        << "\" text-anchor=\"end\" font-size=\"12\">" << fmt("%g", m) << "</text>\n";
  }
  out << "<rect x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << kWidth - kLeft - kRight
      << "\" height=\"" << kHeight - kTop - kBottom << "\" fill=\"none\" stroke=\"#000\"/>\n";
  out << "<text x=\"" << (kLeft + kWidth - kRight) / 2 << "\" y=\"" << kHeight - 18
      << "\" text-anchor=\"middle\" font-size=\"14\">Image frequency (cycles/mm)</text>\n";
  out << "<text x=\"20\" y=\"" << (kTop + kHeight - kBottom) / 2 << "\" text-anchor=\"middle\" "
      << "font-size=\"14\" transform=\"rotate(-90 20 " << (kTop + kHeight - kBottom) / 2 << ")\">"
      << quantity << "</text>\n";
}

// Row 0 sits at y 70 and each next one 22 lower, 15 to the right of the axes.
void legend(std::ostream& out, int row, const char* colour, const char* dash, const std::string& text) {
  const double x = kWidth - kRight + 15, y = kTop + 10 + row * 22;
  out << "<line x1=\"" << x << "\" y1=\"" << y << "\" x2=\"" << x + 28 << "\" y2=\"" << y
      << "\" stroke=\"" << colour << "\" stroke-width=\"2\""
      << (dash[0] ? std::string(" stroke-dasharray=\"") + dash + "\"" : "") << "/>\n";
  out << "<text x=\"" << x + 34 << "\" y=\"" << y + 4 << "\" font-size=\"12\">" << esc(text) << "</text>\n";
}

}  // namespace

// Gathers points and maxima first, because the place of every point depends on the final axes;
// only then writes the SVG. Later elements cover earlier ones, so the curves go over the grid and
// the markers over the curves.
void write_svg_plot(const Report& r, const LimitFunction& limits, const std::string& limits_label,
                    std::ostream& out) {
  const std::string q = r.bar_target ? "CTF" : "MTF";
  std::vector<std::pair<double, double>> peak, avg;
  // f_min starts above any real frequency, so the first patch sets it; m_max starts at 1, so the y
  // axis reaches at least 1.
  double f_min = 1e300, f_max = 0, m_max = 1.0;
  for (const PatchResult& p : r.patches) {
    if (p.beyond_nyquist) continue;
    peak.push_back({p.image_frequency, p.peak});
    if (p.has_average) avg.push_back({p.image_frequency, p.average});
    f_min = std::min(f_min, p.image_frequency);
    f_max = std::max(f_max, p.image_frequency);
    m_max = std::max(m_max, std::max(p.peak, p.has_average ? p.average : 0.0));
  }
  std::vector<std::pair<double, double>> low, high;
  // Without a measured patch f_min would still be 1e300. The limits are sampled at 201 points
  // across the measured range only.
  if (limits && !peak.empty()) {
    for (int i = 0; i <= 200; i++) {
      const double f = f_min + (f_max - f_min) * i / 200.0;
      double lo, hi;
      // Frequencies for which the function gives no limits are left out.
      if (!limits(f, &lo, &hi)) continue;
      low.push_back({f, lo});
      high.push_back({f, hi});
      // The upper limit counts too, so its line stays within the axes.
      m_max = std::max(m_max, hi);
    }
  }
  // f_max 10 gives 10.5; m_max 1.25 gives 1.375, rounded up to 1.4. With no frequency above 0 the
  // x axis ends at 1, which keeps px from dividing by 0.
  Axes a{f_max > 0 ? f_max * 1.05 : 1.0, std::ceil(m_max * 1.1 * 10) / 10};
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
      << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight << "\" font-family=\"sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out << "<text x=\"" << kWidth / 2 << "\" y=\"26\" text-anchor=\"middle\" font-size=\"16\">" << q
      << " of " << esc(r.image_file) << "</text>\n";
  out << "<text x=\"" << kWidth / 2 << "\" y=\"46\" text-anchor=\"middle\" font-size=\"12\">target "
      << esc(r.serial_number) << ", " << esc(r.direction) << ", "
      << (r.spec.empty() ? std::string("no spec check applied") : esc(r.spec) + " spec check applied")
      << "</text>\n";
  draw_axes(out, a, q);
  polyline(out, low, a, "#e08000", "6,4", "spec-low");
  polyline(out, high, a, "#e08000", "2,3", "spec-high");
  polyline(out, avg, a, "#2a9d3a", "8,4", "average");
  polyline(out, peak, a, "#1f5fbf", "", "peak");
  for (const PatchResult& p : r.patches) {
    if (p.beyond_nyquist) continue;
    const double x = a.px(p.image_frequency), y = a.py(p.peak);
    // The cross spans 12 units, centred on the peak value.
    if (p.aliased)
      out << "<path class=\"aliased\" d=\"M" << x - 6 << ',' << y - 6 << " l12,12 m0,-12 l-12,12\" "
          << "stroke=\"#d00\" stroke-width=\"2.5\"/>\n";
    else
      out << "<circle cx=\"" << fmt("%.1f", x) << "\" cy=\"" << fmt("%.1f", y)
          << "\" r=\"3.5\" fill=\"#1f5fbf\"/>\n";
  }
  // row counts the entries drawn, so an absent curve leaves no gap.
  int row = 0;
  legend(out, row++, "#1f5fbf", "", "peak " + q);
  if (!avg.empty()) legend(out, row++, "#2a9d3a", "8,4", "average " + q);
  if (!low.empty()) {
    legend(out, row++, "#e08000", "6,4", limits_label + " lower");
    legend(out, row++, "#e08000", "2,3", limits_label + " upper");
  }
  // Drawn whether or not a patch is aliased. The cross is centred at x + 14, the middle of the 28
  // unit line samples above it.
  const double x = kWidth - kRight + 15, y = kTop + 10 + row * 22;
  out << "<path d=\"M" << x + 8 << ',' << y - 6 << " l12,12 m0,-12 l-12,12\" stroke=\"#d00\" "
      << "stroke-width=\"2.5\"/>\n<text x=\"" << x + 34 << "\" y=\"" << y + 4
      << "\" font-size=\"12\">aliasing detected</text>\n";
  out << "</svg>\n";
}
