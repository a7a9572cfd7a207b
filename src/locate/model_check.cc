#include "locate/model_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "target/corner_plausibility.h"

static const double kStatedApart = 0.01;  // a file's own resolutions differ by more
static const double kFromStated = 0.10;   // largest difference from each of them

// Resolutions a file states apart: each axis is judged on its own.
static std::string unequal_finding(double h, double v, double stored_h, double stored_v) {
  if (std::fabs(h - stored_h) <= kFromStated * stored_h &&
      std::fabs(v - stored_v) <= kFromStated * stored_v)
    return "";
  char text[120];
  snprintf(text, sizeof text, "%.0f x %.0f ppi, more than 10 %% off the file's %.0f x %.0f ppi", h,
           v, stored_h, stored_v);
  return text;
}

std::string located_target_mismatch(const TargetLocation& t, double stored_x, double stored_y,
                                    bool scanned, const std::string& image,
                                    const std::string& datafile) {
  // The target's width lies along the scan's rows unless it runs across them.
  const bool across = t.direction == 'V';
  const double h = across ? t.ppi_v : t.ppi_h, v = across ? t.ppi_h : t.ppi_v;
  const bool stated = stored_x > 0 && stored_y > 0;
  const bool stated_apart =
      stated && std::max(stored_x, stored_y) > (1 + kStatedApart) * std::min(stored_x, stored_y);
  std::string finding;
  if (stated_apart)
    finding = unequal_finding(h, v, stored_x, stored_y);
  else if (stated || scanned)
    finding = corner_geometry_finding(h, v, scanned ? stored_x : 0, scanned ? stored_y : 0);
  if (finding.empty()) return "";
  return "the target in " + image + " does not match " + datafile + " (it gives " + finding +
         "): is it the right data file?";
}
