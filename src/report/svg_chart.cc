// Canvas 760 px wide: the axes in the top 500 px, the legend under them in
// as many columns as fit. An entry's width is estimated from its text at
// 0.58 em per character, wide enough for the sans-serif fonts of browsers
// and rasterisers alike.
#include "report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "report/report_format.h"

namespace {

const double kWidth = 760, kHeight = 500;
const double kLeft = 70, kRight = 24, kTop = 60, kBottom = 60;  // margins around the axes
const double kFont = 12, kCharWidth = 0.58 * kFont, kRowHeight = 20, kInset = 8;
const double kMarkWidth = 36;  // a legend entry's mark and the gap before its text

// Fixed notation with one decimal: a tenth of a pixel is fine enough, and no exponent can appear
// as it might with the stream's default format.
std::string num(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// A round step (1, 2 or 5 times a power of ten) giving about `ticks` ticks.
double tick_step(double range, int ticks) {
  // Needs a positive range, which axis_end ensures, since log10 is taken of it. For a range of 1.2
  // and 8 ticks, raw is 0.15 and p is 0.1, so the step is 0.2.
  const double raw = range / ticks;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * p) return m * p;
  // Reached when raw lies above 5p: a range of 42 gives raw 5.25 and p 1, so the step is 10.
  return 10 * p;
}

// The ticks 0, step, 2 step ... up to `top`, at most kMaxTicks + 1 of them:
// a round step gives nine at most, and the count stays bounded whatever the
// range.
const int kMaxTicks = 12;
std::vector<double> ticks(double top) {
  const double step = tick_step(top, 8);
  std::vector<double> out;
  // Multiplying avoids the error that repeated adding would build up. The small tolerance keeps
  // the last tick when rounding lifts it over the end, as 6 * 0.2 comes out just above 1.2.
  for (int i = 0; i <= kMaxTicks && i * step <= top * (1 + 1e-9); i++) out.push_back(i * step);
  return out;
}

// An axis end the chart can divide by: positive and finite, else 1.
double axis_end(double v) { return v > 0 && std::isfinite(v) ? v : 1; }

// A canvas coordinate within a margin of the canvas: a value far off the
// axes (or not a number) is drawn at that edge, and a line to it stays a few
// thousand pixels long.
double on_canvas(double v, double size) {
  // Written as a negated >= because every comparison with NaN is false: NaN is caught here, where
  // v < -size would let it through to std::min. For the 760 px width the result lies between -760
  // and 1520.
  if (!(v >= -size)) return -size;
  return std::min(v, 2 * size);
}

std::string dash_attr(const std::string& dash) {
  return dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"";
}

}  // namespace

// Testing single chars cannot damage a UTF-8 sequence, since the bytes of a multi-byte character
// are all outside ASCII. The apostrophe is left as it is, so an attribute holding this text must
// be in double quotes.
std::string xml_escape(const std::string& s) {
  std::string o;
  for (char c : utf8_text(s)) {
    if (c == '&') o += "&amp;";
    else if (c == '<') o += "&lt;";
    else if (c == '>') o += "&gt;";
    else if (c == '"') o += "&quot;";
    else o += c;
  }
  return o;
}

// Both ends pass through axis_end because px and py divide by them.
SvgChart::SvgChart(std::ostream& out, double x_max, double y_max)
    : out_(out), x_max_(axis_end(x_max)), y_max_(axis_end(y_max)) {}

// The axis is 666 px wide: with x_max_ 10, x = 5 lands at 70 + 333 = 403.
double SvgChart::px(double x) const {
  return on_canvas(kLeft + x / x_max_ * (kWidth - kLeft - kRight), kWidth);
}
// SVG's y grows downwards, so the value is subtracted from the axis at 440: with y_max_ 1.2, y =
// 0.6 lands at 440 - 190 = 250.
double SvgChart::py(double y) const {
  return on_canvas(kHeight - kBottom - y / y_max_ * (kHeight - kTop - kBottom), kHeight);
}

void SvgChart::title(const std::string& heading, const std::string& subheading) {
  body_ << "<text x=\"" << kWidth / 2 << "\" y=\"26\" text-anchor=\"middle\" font-size=\"16\">"
       << xml_escape(heading) << "</text>\n";
  body_ << "<text x=\"" << kWidth / 2 << "\" y=\"46\" text-anchor=\"middle\" font-size=\"12\">"
       << xml_escape(subheading) << "</text>\n";
}

// Call this before the curves and marks, or its grid lines are painted over them. The frame
// follows the grid so that it covers the ends of the grey lines.
void SvgChart::axes(const std::string& x_label, const std::string& y_label) {
  for (double x : ticks(x_max_)) {
    body_ << "<line x1=\"" << num(px(x)) << "\" y1=\"" << py(0) << "\" x2=\"" << num(px(x))
         << "\" y2=\"" << py(y_max_) << "\" stroke=\"#e0e0e0\"/>\n";
    char label[32];
    snprintf(label, sizeof label, "%g", x);
    body_ << "<text x=\"" << num(px(x)) << "\" y=\"" << py(0) + 18
         << "\" text-anchor=\"middle\" font-size=\"12\">" << label << "</text>\n";
  }
  for (double y : ticks(y_max_)) {
    body_ << "<line x1=\"" << kLeft << "\" y1=\"" << num(py(y)) << "\" x2=\"" << px(x_max_)
         << "\" y2=\"" << num(py(y)) << "\" stroke=\"#e0e0e0\"/>\n";
    char label[32];
    // %g drops trailing zeros and hides the rounding left by i * step, so 3 * 0.2 reads 0.6.
    snprintf(label, sizeof label, "%g", y);
    // SVG places text by its baseline; 4 px down centres the digits on their grid line.
    body_ << "<text x=\"" << kLeft - 8 << "\" y=\"" << num(py(y) + 4)
         << "\" text-anchor=\"end\" font-size=\"12\">" << label << "</text>\n";
  }
  body_ << "<rect id=\"plot-area\" x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << kWidth - kLeft - kRight
       << "\" height=\"" << kHeight - kTop - kBottom << "\" fill=\"none\" stroke=\"#000\"/>\n";
  body_ << "<text x=\"" << (kLeft + kWidth - kRight) / 2 << "\" y=\"" << kHeight - 18
       << "\" text-anchor=\"middle\" font-size=\"14\">" << xml_escape(x_label) << "</text>\n";
  // Rotating about the text's own anchor point turns it in place; about the origin it would leave
  // its position.
  const double mid = (kTop + kHeight - kBottom) / 2;
  body_ << "<text x=\"20\" y=\"" << mid << "\" text-anchor=\"middle\" font-size=\"14\" "
       << "transform=\"rotate(-90 20 " << mid << ")\">" << xml_escape(y_label) << "</text>\n";
}

// Joins the points in the order given, without sorting. An empty series writes nothing, so callers
// need no test of their own. Each id should be used for one call per document, as XML ids must be
// unique.
void SvgChart::line(const Points& pts, const std::string& colour, const std::string& dash,
                    const std::string& id) {
  if (pts.empty()) return;
  body_ << "<polyline id=\"" << id << "\" fill=\"none\" stroke=\"" << colour
        << "\" stroke-width=\"2\"" << dash_attr(dash) << " points=\"";
  for (const auto& p : pts) body_ << num(px(p.first)) << ',' << num(py(p.second)) << ' ';
  body_ << "\"/>\n";
}

void SvgChart::dot(double x, double y, const std::string& colour, const std::string& css_class) {
  body_ << "<circle" << (css_class.empty() ? "" : " class=\"" + css_class + "\"") << " cx=\""
       << num(px(x)) << "\" cy=\"" << num(py(y)) << "\" r=\"3.5\" fill=\"" << colour << "\"/>\n";
}

void SvgChart::cross(double x, double y, const std::string& colour, const std::string& css_class) {
  // Starts 6 px up and left of the point; the relative moves then draw one diagonal, jump back up
  // 12 px and draw the other, so the cross is centred on the point.
  body_ << "<path class=\"" << css_class << "\" d=\"M" << num(px(x) - 6) << ',' << num(py(y) - 6)
       << " l12,12 m0,-12 l-12,12\" stroke=\"" << colour << "\" stroke-width=\"2.5\"/>\n";
}

// Unfilled and wider than the dot's 3.5 px radius, so the mark underneath stays visible.
void SvgChart::ring(double x, double y, const std::string& colour, const std::string& css_class) {
  body_ << "<circle class=\"" << css_class << "\" cx=\"" << num(px(x)) << "\" cy=\"" << num(py(y))
       << "\" r=\"8\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2.5\"/>\n";
}

// The label ends 4 px left of the line. The 5,3 dash is fixed here, and write_svg_plot repeats it
// in its legend entry, so the two must change together.
void SvgChart::marker_line(double x, const std::string& colour, const std::string& label,
                           const std::string& id) {
  const double sx = px(x);
  body_ << "<line id=\"" << id << "\" x1=\"" << num(sx) << "\" y1=\"" << py(0) << "\" x2=\""
       << num(sx) << "\" y2=\"" << py(y_max_) << "\" stroke=\"" << colour
       << "\" stroke-width=\"1.5\" stroke-dasharray=\"5,3\"/>\n";
  body_ << "<text x=\"" << num(sx - 4) << "\" y=\"" << kTop + 14
       << "\" text-anchor=\"end\" font-size=\"12\" fill=\"" << colour << "\">" << xml_escape(label)
       << "</text>\n";
}

// The svg element states its height first, and that depends on the legend; this is why the drawing
// is held in body_ until now. It also closes the document, so it must be the last call and made
// once.
void SvgChart::finish(const std::vector<LegendEntry>& legend) {
  size_t chars = 0;
  // size() counts bytes, so text with multi-byte characters only makes the column wider than
  // needed. The text is measured unescaped, as it will be displayed.
  for (const LegendEntry& e : legend) chars = std::max(chars, e.text.size());
  // With a longest text of 40 bytes this is 36 + 278.4 + 16 = 330.4 px, so two columns fit in the
  // 666 px.
  const double column = kMarkWidth + chars * kCharWidth + 2 * kInset;
  // At least one column, even for an empty legend or a text wider than the axes, because the row
  // count divides by it.
  const size_t columns = std::max<size_t>(
      1, std::min(legend.size(), (size_t)((kWidth - kLeft - kRight) / column)));
  // Rounds up: 5 entries in 2 columns take 3 rows, giving a box 68 px high and a canvas of 576 px.
  const size_t rows = (legend.size() + columns - 1) / columns;
  const double box_y = kHeight, box_h = rows * kRowHeight + kInset;
  const double height = legend.empty() ? kHeight : box_y + box_h + kInset;
  out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << height
       << "\" viewBox=\"0 0 " << kWidth << ' ' << height << "\" font-family=\"sans-serif\">\n"
       << "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n"
       << body_.str();
  if (!legend.empty()) {
    out_ << "<g id=\"legend\">\n<rect x=\"" << kLeft << "\" y=\"" << box_y << "\" width=\""
         << num(columns * column) << "\" height=\"" << num(box_h)
         << "\" fill=\"#fff\" stroke=\"#999\"/>\n";
    for (size_t i = 0; i < legend.size(); i++) {
      // Entries fill each row from left to right; the integer division gives the row, and the 0.5
      // puts y at its middle.
      const double x = kLeft + kInset + (double)(i % columns) * column;
      const double y = box_y + kInset / 2 + kRowHeight * ((double)(i / columns) + 0.5);
      legend_entry(legend[i], x, y);
    }
    out_ << "</g>\n";
  }
  out_ << "</svg>\n";
}

// y is the middle of the row, and symbols are centred at x + 14, the middle of the 28 px line
// sample. kDot gets both line and dot, while kPoint gets the dot alone.
void SvgChart::legend_entry(const LegendEntry& e, double x, double y) {
  if (e.mark == LegendEntry::kLine || e.mark == LegendEntry::kDot)
    out_ << "<line x1=\"" << num(x) << "\" y1=\"" << num(y) << "\" x2=\"" << num(x + 28) << "\" y2=\""
         << num(y) << "\" stroke=\"" << e.colour << "\" stroke-width=\"2\"" << dash_attr(e.dash) << "/>\n";
  if (e.mark == LegendEntry::kDot || e.mark == LegendEntry::kPoint)
    out_ << "<circle cx=\"" << num(x + 14) << "\" cy=\"" << num(y) << "\" r=\"3.5\" fill=\"" << e.colour
         << "\"/>\n";
  if (e.mark == LegendEntry::kCross)
    out_ << "<path d=\"M" << num(x + 8) << ',' << num(y - 6) << " l12,12 m0,-12 l-12,12\" stroke=\""
         << e.colour << "\" stroke-width=\"2.5\"/>\n";
  if (e.mark == LegendEntry::kRing)
    out_ << "<circle cx=\"" << num(x + 14) << "\" cy=\"" << num(y) << "\" r=\"7\" fill=\"none\" stroke=\""
         << e.colour << "\" stroke-width=\"2.5\"/>\n";
  // Uses kFont, from which kCharWidth is derived, so the column estimate in finish follows a
  // change of font size.
  out_ << "<text x=\"" << num(x + kMarkWidth) << "\" y=\"" << num(y + 4) << "\" font-size=\"" << kFont
       << "\">" << xml_escape(e.text) << "</text>\n";
}
