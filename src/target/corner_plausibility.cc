/*
 * Judges two measured resolutions in three steps: usable numbers, agreement with each other, then
 * agreement with the file's own values. The first step that fails supplies the reason, to which
 * implausible adds the advice to the operator.
 */
#include "target/corner_plausibility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

static const double kApart = 0.05;       // largest relative difference of the two axes
static const double kFromStored = 0.10;  // largest relative difference from the file's resolution

static CornerVerdict implausible(const char* finding) {
  return {false, std::string(finding) + "; check the corners and the direction (H/V)"};
}

CornerVerdict judge_corner_geometry(double ppi_horz, double ppi_vert, double stored_horz,
                                    double stored_vert) {
  char text[96];
  // Written as a negated conjunction so that NaN fails too; the ratio tests below can then rely on
  // positive, finite values.
  if (!(ppi_horz > 0 && ppi_vert > 0 && std::isfinite(ppi_horz) && std::isfinite(ppi_vert)))
    return implausible("Corner points give no resolution a scan can have");
  if (std::max(ppi_horz, ppi_vert) > (1 + kApart) * std::min(ppi_horz, ppi_vert)) {
    snprintf(text, sizeof text, "Corner points give %.0f x %.0f ppi, more than 5 %% apart",
             ppi_horz, ppi_vert);
    return implausible(text);
  }
  const struct {
    double measured, stored;
  } axes[] = {{ppi_horz, stored_horz}, {ppi_vert, stored_vert}};
  for (const auto& a : axes) {
    // A stored value of 0 skips its axis. Against a stored 500, a measured 549 passes and 551
    // fails.
    if (a.stored > 0 && fabs(a.measured - a.stored) > kFromStored * a.stored) {
      snprintf(text, sizeof text,
               "Corner points give %.0f x %.0f ppi, more than 10 %% off the file's %.0f ppi",
               ppi_horz, ppi_vert, a.stored);
      return implausible(text);
    }
  }
  return {true, ""};
}
