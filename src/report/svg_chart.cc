// Canvas 760 x 500 px; the legend's width is estimated from its text at
// 0.58 em per character, wide enough for the sans-serif fonts of browsers
// and rasterisers alike.
#include "report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const double kWidth = 760, kHeight = 500;
const double kLeft = 70, kRight = 24, kTop = 60, kBottom = 60;  // margins around the axes
const double kFont = 12, kCharWidth = 0.58 * kFont, kRowHeight = 20, kInset = 8;

std::string num(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// A round step (1, 2 or 5 times a power of ten) giving about `ticks` ticks.
double tick_step(double range, int ticks) {
  const double raw = range / ticks;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * p) return m * p;
  return 10 * p;
}

// The ticks 0, step, 2 step ... up to `top`, at most kMaxTicks + 1 of them:
// a round step gives nine at most, and the count stays bounded whatever the
// range.
const int kMaxTicks = 12;
std::vector<double> ticks(double top) {
  const double step = tick_step(top, 8);
  std::vector<double> out;
  for (int i = 0; i <= kMaxTicks && i * step <= top * (1 + 1e-9); i++) out.push_back(i * step);
  return out;
}

// An axis end the chart can divide by: positive and finite, else 1.
double axis_end(double v) { return v > 0 && std::isfinite(v) ? v : 1; }

// A canvas coordinate within a margin of the canvas: a value far off the
// axes (or not a number) is drawn at that edge, and a line to it stays a few
// thousand pixels long.
double on_canvas(double v, double size) {
  if (!(v >= -size)) return -size;
  return std::min(v, 2 * size);
}

std::string dash_attr(const std::string& dash) {
  return dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"";
}

}  // namespace

std::string xml_escape(const std::string& s) {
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

SvgChart::SvgChart(std::ostream& out, double x_max, double y_max)
    : out_(out), x_max_(axis_end(x_max)), y_max_(axis_end(y_max)) {
  out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
       << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight << "\" font-family=\"sans-serif\">\n"
       << "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
}

double SvgChart::px(double x) const {
  return on_canvas(kLeft + x / x_max_ * (kWidth - kLeft - kRight), kWidth);
}
double SvgChart::py(double y) const {
  return on_canvas(kHeight - kBottom - y / y_max_ * (kHeight - kTop - kBottom), kHeight);
}

void SvgChart::title(const std::string& heading, const std::string& subheading) {
  out_ << "<text x=\"" << kWidth / 2 << "\" y=\"26\" text-anchor=\"middle\" font-size=\"16\">"
       << xml_escape(heading) << "</text>\n";
  out_ << "<text x=\"" << kWidth / 2 << "\" y=\"46\" text-anchor=\"middle\" font-size=\"12\">"
       << xml_escape(subheading) << "</text>\n";
}

void SvgChart::axes(const std::string& x_label, const std::string& y_label) {
  for (double x : ticks(x_max_)) {
    out_ << "<line x1=\"" << num(px(x)) << "\" y1=\"" << py(0) << "\" x2=\"" << num(px(x))
         << "\" y2=\"" << py(y_max_) << "\" stroke=\"#e0e0e0\"/>\n";
    char label[32];
    snprintf(label, sizeof label, "%g", x);
    out_ << "<text x=\"" << num(px(x)) << "\" y=\"" << py(0) + 18
         << "\" text-anchor=\"middle\" font-size=\"12\">" << label << "</text>\n";
  }
  for (double y : ticks(y_max_)) {
    out_ << "<line x1=\"" << kLeft << "\" y1=\"" << num(py(y)) << "\" x2=\"" << px(x_max_)
         << "\" y2=\"" << num(py(y)) << "\" stroke=\"#e0e0e0\"/>\n";
    char label[32];
    snprintf(label, sizeof label, "%g", y);
    out_ << "<text x=\"" << kLeft - 8 << "\" y=\"" << num(py(y) + 4)
         << "\" text-anchor=\"end\" font-size=\"12\">" << label << "</text>\n";
  }
  out_ << "<rect x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << kWidth - kLeft - kRight
       << "\" height=\"" << kHeight - kTop - kBottom << "\" fill=\"none\" stroke=\"#000\"/>\n";
  out_ << "<text x=\"" << (kLeft + kWidth - kRight) / 2 << "\" y=\"" << kHeight - 18
       << "\" text-anchor=\"middle\" font-size=\"14\">" << xml_escape(x_label) << "</text>\n";
  const double mid = (kTop + kHeight - kBottom) / 2;
  out_ << "<text x=\"20\" y=\"" << mid << "\" text-anchor=\"middle\" font-size=\"14\" "
       << "transform=\"rotate(-90 20 " << mid << ")\">" << xml_escape(y_label) << "</text>\n";
}

void SvgChart::line(const Points& pts, const std::string& colour, const std::string& dash,
                    const std::string& id) {
  if (pts.empty()) return;
  out_ << "<polyline id=\"" << id << "\" fill=\"none\" stroke=\"" << colour
       << "\" stroke-width=\"2\"" << dash_attr(dash) << " points=\"";
  for (size_t i = 0; i < pts.size(); i++) {
    const double x = px(pts[i].first), y = py(pts[i].second);
    out_ << num(x) << ',' << num(y) << ' ';
    if (i == 0) {
      occupy(x, y);
      continue;
    }
    // Points every few pixels along the segment, so that the legend avoids
    // the line and not only its vertices.
    const double x0 = px(pts[i - 1].first), y0 = py(pts[i - 1].second);
    const int steps = (int)std::ceil(std::hypot(x - x0, y - y0) / 4);
    for (int k = 1; k <= steps; k++) occupy(x0 + (x - x0) * k / steps, y0 + (y - y0) * k / steps);
  }
  out_ << "\"/>\n";
}

void SvgChart::dot(double x, double y, const std::string& colour, const std::string& css_class) {
  out_ << "<circle" << (css_class.empty() ? "" : " class=\"" + css_class + "\"") << " cx=\""
       << num(px(x)) << "\" cy=\"" << num(py(y)) << "\" r=\"3.5\" fill=\"" << colour << "\"/>\n";
  occupy(px(x), py(y));
}

void SvgChart::cross(double x, double y, const std::string& colour, const std::string& css_class) {
  out_ << "<path class=\"" << css_class << "\" d=\"M" << num(px(x) - 6) << ',' << num(py(y) - 6)
       << " l12,12 m0,-12 l-12,12\" stroke=\"" << colour << "\" stroke-width=\"2.5\"/>\n";
  occupy(px(x), py(y));
}

void SvgChart::ring(double x, double y, const std::string& colour, const std::string& css_class) {
  out_ << "<circle class=\"" << css_class << "\" cx=\"" << num(px(x)) << "\" cy=\"" << num(py(y))
       << "\" r=\"8\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2.5\"/>\n";
  occupy(px(x), py(y));
}

void SvgChart::marker_line(double x, const std::string& colour, const std::string& label,
                           const std::string& id) {
  const double sx = px(x);
  out_ << "<line id=\"" << id << "\" x1=\"" << num(sx) << "\" y1=\"" << py(0) << "\" x2=\""
       << num(sx) << "\" y2=\"" << py(y_max_) << "\" stroke=\"" << colour
       << "\" stroke-width=\"1.5\" stroke-dasharray=\"5,3\"/>\n";
  out_ << "<text x=\"" << num(sx - 4) << "\" y=\"" << kTop + 14
       << "\" text-anchor=\"end\" font-size=\"12\" fill=\"" << colour << "\">" << xml_escape(label)
       << "</text>\n";
  for (double y = kTop; y <= kHeight - kBottom; y += 4) occupy(sx, y);
  for (double dx = 0; dx < label.size() * kCharWidth; dx += 4) occupy(sx - 4 - dx, kTop + 10);
}

void SvgChart::finish(const std::vector<LegendEntry>& legend) {
  if (!legend.empty()) {
    size_t chars = 0;
    for (const LegendEntry& e : legend) chars = std::max(chars, e.text.size());
    const double w = 50 + chars * kCharWidth, h = legend.size() * kRowHeight + 8;
    const double x_lo = kLeft + kInset, x_hi = kWidth - kRight - kInset - w;
    const double y_lo = kTop + kInset, y_hi = kHeight - kBottom - kInset - h;
    // Places on a 5 x 5 grid over the axes, the inner corners first (a
    // falling curve leaves the lower left free, a flat one the lower right);
    // the first place that covers the fewest drawn points wins.
    std::vector<std::pair<double, double>> places = {{x_lo, y_hi}, {x_hi, y_hi}, {x_hi, y_lo}, {x_lo, y_lo}};
    for (int i = 0; i <= 4; i++)
      for (int j = 0; j <= 4; j++)
        places.push_back({x_lo + (x_hi - x_lo) * i / 4, y_lo + (y_hi - y_lo) * j / 4});
    double bx = places[0].first, by = places[0].second;
    size_t best = (size_t)-1;
    for (const auto& c : places) {
      size_t n = 0;
      for (const auto& p : occupied_)
        if (p.first > c.first - 6 && p.first < c.first + w + 6 && p.second > c.second - 6 &&
            p.second < c.second + h + 6)
          n++;
      if (n < best) best = n, bx = c.first, by = c.second;
    }
    out_ << "<g id=\"legend\">\n<rect x=\"" << num(bx) << "\" y=\"" << num(by) << "\" width=\""
         << num(w) << "\" height=\"" << num(h)
         << "\" fill=\"#fff\" fill-opacity=\"0.9\" stroke=\"#999\"/>\n";
    for (size_t i = 0; i < legend.size(); i++) {
      const LegendEntry& e = legend[i];
      const double x = bx + 8, y = by + 4 + kRowHeight * (i + 0.5);
      switch (e.mark) {
        case LegendEntry::kLine:
          out_ << "<line x1=\"" << num(x) << "\" y1=\"" << num(y) << "\" x2=\"" << num(x + 28)
               << "\" y2=\"" << num(y) << "\" stroke=\"" << e.colour << "\" stroke-width=\"2\""
               << dash_attr(e.dash) << "/>\n";
          break;
        case LegendEntry::kDot:
          out_ << "<line x1=\"" << num(x) << "\" y1=\"" << num(y) << "\" x2=\"" << num(x + 28)
               << "\" y2=\"" << num(y) << "\" stroke=\"" << e.colour << "\" stroke-width=\"2\""
               << dash_attr(e.dash) << "/>\n"
               << "<circle cx=\"" << num(x + 14) << "\" cy=\"" << num(y) << "\" r=\"3.5\" fill=\""
               << e.colour << "\"/>\n";
          break;
        case LegendEntry::kPoint:
          out_ << "<circle cx=\"" << num(x + 14) << "\" cy=\"" << num(y) << "\" r=\"3.5\" fill=\""
               << e.colour << "\"/>\n";
          break;
        case LegendEntry::kCross:
          out_ << "<path d=\"M" << num(x + 8) << ',' << num(y - 6) << " l12,12 m0,-12 l-12,12\" stroke=\""
               << e.colour << "\" stroke-width=\"2.5\"/>\n";
          break;
        case LegendEntry::kRing:
          out_ << "<circle cx=\"" << num(x + 14) << "\" cy=\"" << num(y) << "\" r=\"7\" fill=\"none\" stroke=\""
               << e.colour << "\" stroke-width=\"2.5\"/>\n";
          break;
      }
      out_ << "<text x=\"" << num(x + 36) << "\" y=\"" << num(y + 4) << "\" font-size=\"" << kFont
           << "\">" << xml_escape(e.text) << "</text>\n";
    }
    out_ << "</g>\n";
  }
  out_ << "</svg>\n";
}
