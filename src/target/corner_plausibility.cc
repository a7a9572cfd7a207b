#include "target/corner_plausibility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

static const double kApart = 0.05;       // largest relative difference of the two axes
static const double kFromStored = 0.10;  // largest relative difference from the file's resolution

CornerVerdict judge_corner_geometry(double ppi_horz, double ppi_vert, double stored_horz,
                                    double stored_vert) {
  const std::string finding = corner_geometry_finding(ppi_horz, ppi_vert, stored_horz, stored_vert);
  if (finding.empty()) return {true, ""};
  return {false, "Corner points give " + finding + "; check the corners and the direction (H/V)"};
}

std::string corner_geometry_finding(double ppi_horz, double ppi_vert, double stored_horz,
                                    double stored_vert) {
  char text[96];
  if (!(ppi_horz > 0 && ppi_vert > 0 && std::isfinite(ppi_horz) && std::isfinite(ppi_vert)))
    return "no resolution a scan can have";
  // A file that states two resolutions apart (a scanner sampling its rows
  // finer than its columns) is held to them below instead.
  const bool unequal_stated = stored_horz > 0 && stored_vert > 0 &&
                              std::max(stored_horz, stored_vert) > (1 + kApart) * std::min(stored_horz, stored_vert);
  if (!unequal_stated && std::max(ppi_horz, ppi_vert) > (1 + kApart) * std::min(ppi_horz, ppi_vert)) {
    snprintf(text, sizeof text, "%.0f x %.0f ppi, more than 5 %% apart", ppi_horz, ppi_vert);
    return text;
  }
  const struct {
    double measured, stored;
  } axes[] = {{ppi_horz, stored_horz}, {ppi_vert, stored_vert}};
  for (const auto& a : axes) {
    if (a.stored > 0 && fabs(a.measured - a.stored) > kFromStored * a.stored) {
      snprintf(text, sizeof text, "%.0f x %.0f ppi, more than 10 %% off the file's %.0f ppi",
               ppi_horz, ppi_vert, a.stored);
      return text;
    }
  }
  return "";
}
