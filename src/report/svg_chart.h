// The frame shared by the report's SVG charts: a canvas of fixed width, linear axes
// from zero with round tick steps and labelled units, lines and markers, and
// a legend under the axes, where it covers no curve.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Points = std::vector<std::pair<double, double>>;  // (x, y) in data units

// How an entry of the legend is drawn.
struct LegendEntry {
  enum Mark { kLine, kDot, kPoint, kCross, kRing };  // kDot: a line with a dot; kPoint: the dot
  Mark mark = kLine;
  std::string colour;
  std::string dash;  // stroke-dasharray of a line, "" for solid
  std::string text;
};

// Text escaped for XML character data and attribute values, and made valid
// UTF-8 as utf8_text makes it.
std::string xml_escape(const std::string& s);

class SvgChart {
 public:
  // A chart for `out` whose axes run from 0 to x_max and y_max.
  SvgChart(std::ostream& out, double x_max, double y_max);

  void title(const std::string& heading, const std::string& subheading);
  void axes(const std::string& x_label, const std::string& y_label);
  void line(const Points& pts, const std::string& colour, const std::string& dash,
            const std::string& id);
  void dot(double x, double y, const std::string& colour, const std::string& css_class = "");
  void cross(double x, double y, const std::string& colour, const std::string& css_class);
  void ring(double x, double y, const std::string& colour, const std::string& css_class);
  // A vertical line across the axes at x with a label at its top.
  void marker_line(double x, const std::string& colour, const std::string& label,
                   const std::string& id);
  // Writes the document to the stream given at construction, with the
  // entries in a box under the axes (none when there are none). The axes'
  // frame has the id "plot-area", the legend's group "legend".
  void finish(const std::vector<LegendEntry>& legend);

 private:
  double px(double x) const;
  double py(double y) const;
  void legend_entry(const LegendEntry& e, double x, double y);  // mark and text, centred on y

  std::ostream& out_;
  std::ostringstream body_;  // what is drawn, until finish() knows the canvas's height
  double x_max_, y_max_;
};
