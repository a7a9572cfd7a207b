// The MTF (CTF) chart: measured patches only (beyond-Nyquist rows carry no
// value), limit curves sampled at 200 frequencies over the measured range,
// and the device's own MTF where the report carries it. A patch whose
// modulation is gone gets no aliasing cross.
#include "report/report_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "report/companion_problems.h"
#include "report/scan_title.h"
#include "report/svg_chart.h"

// These three are not static because the header offers them to other files; its extern
// declarations give them external linkage, which a plain const at file scope would not have.
const char kPeakColour[] = "#1f5fbf";
const char kFailColour[] = "#dd0000";
const char kAliasColour[] = "#8e24aa";
static const char kAverageColour[] = "#2a9d3a";
static const char kDeviceColour[] = "#00838f";
static const char kLimitColour[] = "#e08000";
static const char kNyquistColour[] = "#555555";

// mtf's aliasing mark where it means something: at a patch whose wave is
// gone, its test found the strongest frequency of what is left, noise.
static bool judged_aliased(const PatchResult& p) { return p.aliased && !modulation_gone(p); }

// Works in two passes, because the chart needs both axis ranges before it can place a mark: the
// first gathers the series and their extremes, the second draws. SVG paints in document order, so
// the order of the drawing calls decides what lies on top.
void write_svg_plot(const Report& r, const LimitFunction& limits, const std::string& limits_label,
                    std::ostream& out) {
  const std::string q = r.bar_target ? "CTF" : "MTF";
  Points peak, avg, device;
  // f_min starts huge so that the first measured patch replaces it; m_max starts at 1 so that low
  // curves still get a full-height axis.
  double f_min = 1e300, f_max = 0, m_max = 1.0;
  bool any_failing = false, any_aliased = false;
  for (const PatchResult& p : r.patches) {
    if (p.beyond_nyquist) continue;
    peak.push_back({p.image_frequency, p.peak});
    if (p.has_average) avg.push_back({p.image_frequency, p.average});
    if (p.has_device) device.push_back({p.image_frequency, p.device});
    f_min = std::min(f_min, p.image_frequency);
    f_max = std::max(f_max, p.image_frequency);
    m_max = std::max({m_max, p.peak, p.has_average ? p.average : 0.0,
                      p.has_device ? p.device : 0.0});
    any_failing |= p.out_of_spec;
    any_aliased |= judged_aliased(p);
  }
  Points low, high;
  // Calling an empty std::function throws, and without a measured patch f_min would still be
  // 1e300.
  if (limits && !peak.empty()) {
    // Both ends are included, which makes 201 samples: patches from 1 to 11 cycles/mm are sampled
    // every 0.05.
    for (int i = 0; i <= 200; i++) {
      const double f = f_min + (f_max - f_min) * i / 200.0;
      double lo, hi;
      // lo and hi hold nothing until limits returns true, so the test must come before their use.
      if (!limits(f, &lo, &hi)) continue;
      low.push_back({f, lo});
      high.push_back({f, hi});
      m_max = std::max(m_max, hi);
    }
  }
  const double nyquist = r.nyquist_frequency();
  const double x_max = std::max(f_max, nyquist) * 1.05;
  // The vertical end is 10% above the largest value, rounded up to a tenth: 1.04 gives 1.144, then
  // 1.2.
  SvgChart chart(out, x_max > 0 ? x_max : 1.0, std::ceil(m_max * 1.1 * 10) / 10);
  chart.title(q + " of " + scan_file_name(r.image_file),
              "target " + r.serial_number + ", " + r.direction + ", " +
                  (r.spec.empty() ? std::string("no spec check applied") : r.spec + " spec check applied"));
  chart.axes(r.camera_scale > 0 ? "Image-plane frequency (cycles/mm)" : "Image frequency (cycles/mm)",
             q + " (image modulation / target modulation)");
  std::vector<LegendEntry> legend;
  chart.line(low, kLimitColour, "6,4", "spec-low");
  chart.line(high, kLimitColour, "2,3", "spec-high");
  chart.line(avg, kAverageColour, "8,4", "average");
  chart.line(device, kDeviceColour, "6,2,2,2", "device");
  for (const auto& d : device) chart.dot(d.first, d.second, kDeviceColour, "device");
  chart.line(peak, kPeakColour, "", "peak");
  // The cross replaces the dot, while the ring is added around either, so a patch can show as both
  // aliased and failing.
  for (const PatchResult& p : r.patches) {
    if (p.beyond_nyquist) continue;
    if (judged_aliased(p))
      chart.cross(p.image_frequency, p.peak, kAliasColour, "aliased");
    else
      chart.dot(p.image_frequency, p.peak, kPeakColour);
    if (p.out_of_spec) chart.ring(p.image_frequency, p.peak, kFailColour, "failing");
  }
  if (nyquist > 0) {
    char label[48];
    snprintf(label, sizeof label, "Nyquist %.2f cy/mm", nyquist);
    chart.marker_line(nyquist, kNyquistColour, label, "nyquist");
  }
  if (!peak.empty()) legend.push_back({LegendEntry::kDot, kPeakColour, "", "peak " + q});
  if (!avg.empty()) legend.push_back({LegendEntry::kLine, kAverageColour, "8,4", "average " + q});
  if (!device.empty())
    legend.push_back(
        {LegendEntry::kDot, kDeviceColour, "6,2,2,2", "device MTF (sine fit, not certified)"});
  // low and high are filled together, so testing one covers both curves.
  if (!low.empty()) {
    legend.push_back({LegendEntry::kLine, kLimitColour, "6,4", limits_label + " lower limit"});
    legend.push_back({LegendEntry::kLine, kLimitColour, "2,3", limits_label + " upper limit"});
  }
  if (any_failing) legend.push_back({LegendEntry::kRing, kFailColour, "", "outside the limits"});
  if (any_aliased) legend.push_back({LegendEntry::kCross, kAliasColour, "", "aliasing detected"});
  if (nyquist > 0)
    legend.push_back({LegendEntry::kLine, kNyquistColour, "5,3", "Nyquist frequency"});
  // The chart's text reaches the stream only here, so a return before this call would leave it
  // without a chart.
  chart.finish(legend);
}
