// The report holds the chosen curve only at the patches: the regression
// line's grays, the fitted column of a smoothed spline or S-curve, and for a
// curve through the measured grays themselves (piecewise linear, unsmoothed
// spline) those grays. The curve is drawn through those values in order of
// reflectance.
#include "report/tone_plot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "report/scan_title.h"
#include "report/svg_chart.h"

const char kToneCurveColour[] = "#1f5fbf";
static const char kMeasuredColour[] = "#d35400";

static bool names(const std::string& curve, const char* word) {
  return curve.find(word) != std::string::npos;
}

void write_tone_plot(const Report& r, std::ostream& out) {
  if (r.densities.empty()) return;
  std::vector<DensityPoint> d = r.densities;
  std::sort(d.begin(), d.end(),
            [](const DensityPoint& a, const DensityPoint& b) { return a.reflectance < b.reflectance; });
  Points measured, curve;
  double gray_max = 0;
  for (const DensityPoint& p : d) {
    double g = p.fitted;
    if (names(r.curve, "Linear Regression")) g = p.regression;
    else if (names(r.curve, "Piecewise Linear") || names(r.curve, "Unsmoothed Spline")) g = p.measured;
    measured.push_back({p.reflectance, p.measured});
    curve.push_back({p.reflectance, g});
    gray_max = std::max(gray_max, std::max(p.measured, g));
  }
  // The gray axis ends at the full scale of 8, 12 or 16 bits when the grays
  // fill more than half of it, else a tenth above the largest gray.
  double y_max = gray_max * 1.1;
  for (double full : {255.0, 4095.0, 65535.0})
    if (gray_max <= full && gray_max > full / 2) y_max = full;
  SvgChart chart(out, 1.0, y_max);
  chart.title("Tone curve of " + scan_file_name(r.image_file),
              r.curve.empty() ? std::string("no curve named in the report") : "curve used: " + r.curve);
  chart.axes("Target reflectance (0 to 1)", "Image gray (digital value)");
  chart.line(curve, kToneCurveColour, "", "tone-curve");
  for (const auto& p : measured) chart.dot(p.first, p.second, kMeasuredColour, "measured");
  chart.finish({{LegendEntry::kLine, kToneCurveColour, "",
                 r.curve.empty() ? std::string("tone curve") : r.curve},
                {LegendEntry::kPoint, kMeasuredColour, "", "measured gray of a density patch"}});
}
