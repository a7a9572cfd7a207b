// Ground-truth figures of a generated target.
#include "target_generator/truth.h"

#include <algorithm>
#include <cmath>

#include "base/units.h"

// Keeps the sign because device_ctf sums harmonics that may lie beyond 1 / pitch_mm, where the
// aperture turns negative. At f * pitch_mm = 1.5 it is -1 / (1.5 pi), about -0.21.
static double signed_transfer(double sigma_mm, double pitch_mm, double f) {
  double t = kPi * f * pitch_mm;
  double aperture = std::fabs(t) < 1e-12 ? 1.0 : std::sin(t) / t;
  return gaussian_mtf(sigma_mm, f) * aperture;
}

double device_mtf(double sigma_mm, double pitch_mm, double f) {
  return std::fabs(signed_transfer(sigma_mm, pitch_mm, f));
}

double device_ctf(double sigma_mm, double pitch_mm, double f) {
  // Terms fall at least as 1/k^2 (aperture) or faster (Gaussian); 20000
  // harmonics leave an error below 1e-5.
  double sum = 0;
  for (int k = 1; k < 40000; k += 2) {
    double sign = ((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
    sum += sign * signed_transfer(sigma_mm, pitch_mm, k * f) / k;
  }
  // An ideal device with T = 1 would sum to pi / 4, so this factor scales its contrast to 1.
  return 4.0 / kPi * sum;
}

// Measuring area of a patch: the patch less 10 % of its size on every side,
// but at least 3 pixels.
static void measuring_area(const Patch& p, const Placement& pl, double& x0, double& x1, double& y0,
                           double& y1) {
  // At 500 ppi three pixels are 0.152 mm, which outweighs the 10 % margin of a 1 mm patch. A patch
  // under six pixels wide ends with x0 > x1, so no pixel counts as inside and
  // grid_limited_modulation returns 0.
  double mx = std::max(0.1 * p.w, 3 * kMmPerInch / pl.ppi_h);
  double my = std::max(0.1 * p.h, 3 * kMmPerInch / pl.ppi_v);
  x0 = p.x + mx;
  x1 = p.x + p.w - mx;
  y0 = p.y + my;
  y1 = p.y + p.h - my;
}

double grid_limited_modulation(const ReflectanceImage& img, const Placement& pl, const Patch& p) {
  double x0, x1, y0, y1;
  measuring_area(p, pl, x0, x1, y0, y1);
  // Bounding box of the area in scan pixels.
  double cmin = 1e30, cmax = -1e30, rmin = 1e30, rmax = -1e30;
  for (double x : {x0, x1})
    for (double y : {y0, y1}) {
      double c, r;
      target_to_scan(pl, x, y, c, r);
      cmin = std::min(cmin, c);
      cmax = std::max(cmax, c);
      rmin = std::min(rmin, r);
      rmax = std::max(rmax, r);
    }
  // Half a period in pixels along a scan row, stretched by the skew because the row then crosses
  // the pattern at an angle. At 500 ppi, 2 cycles/mm and no skew it is 4.92, so distances 4 and 5
  // are tried.
  const double half = pl.ppi_h / kMmPerInch / (p.frequency * std::cos(pl.skew_rad)) / 2.0;
  const int dmin = std::max(1, static_cast<int>(std::floor(0.99 * half)));
  const int dmax = std::max(1, static_cast<int>(std::ceil(1.01 * half)));
  double best = 0;
  const int r0 = std::max(0, static_cast<int>(std::ceil(rmin)));
  const int r1 = std::min(img.height - 1, static_cast<int>(std::floor(rmax)));
  const int c0 = std::max(0, static_cast<int>(std::ceil(cmin)));
  const int c1 = std::min(img.width - 1, static_cast<int>(std::floor(cmax)));
  std::vector<char> inside(static_cast<size_t>(std::max(0, c1 - c0 + 1)));
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      double x, y;
      scan_to_target(pl, c, r, x, y);
      // The bounding box of a skewed patch also covers pixels outside the area, so each one is
      // tested in target coordinates.
      inside[c - c0] = x >= x0 && x <= x1 && y >= y0 && y <= y1;
    }
    for (int c = c0; c <= c1; ++c) {
      if (!inside[c - c0]) continue;
      for (int d = dmin; d <= dmax; ++d) {
        // The area is convex, so once a partner falls outside, those farther along the row do too.
        if (c + d > c1 || !inside[c + d - c0]) break;
        double a = img.at(c, r), b = img.at(c + d, r);
        // Two black pixels would give 0 / 0 and are passed over.
        if (a + b > 0) best = std::max(best, std::fabs(a - b) / (a + b));
      }
    }
  }
  return best;
}

std::vector<PatchTruth> patch_truths(const TargetDesign& t, const Placement& pl,
                                     const ReflectanceImage& img, double sigma_mm) {
  std::vector<PatchTruth> out;
  const double pitch = kMmPerInch / pl.ppi_h;
  for (const Patch& p : t.patches) {
    if (p.kind != PatchKind::sine && p.kind != PatchKind::bar) continue;
    PatchTruth pt;
    pt.name = p.name;
    pt.frequency = p.frequency;
    pt.modulation = p.modulation;
    pt.device = p.kind == PatchKind::sine ? device_mtf(sigma_mm, pitch, p.frequency)
                                          : device_ctf(sigma_mm, pitch, p.frequency);
    // Dividing by the target's own modulation, which must not be zero, makes this comparable with
    // device: a contrast of 0.3 on a 0.6 patch gives 0.5.
    pt.grid = grid_limited_modulation(img, pl, p) / p.modulation;
    out.push_back(pt);
  }
  return out;
}
