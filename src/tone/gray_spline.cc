// Exact inversion of the spline of gray against reflectance: every segment
// is a cubic that the chord rule of the inverse spline keeps monotone, so
// one gray has one root on it, found by Newton steps kept inside a
// shrinking bracket.
#include "tone/gray_spline.h"

#include <algorithm>
#include <cmath>

#include "base/run_state.h"
#include "tone/smoothing_spline.h"
#include "tone/spline_fit.h"

bool GraySpline::fit_run_curve() {
  node_.clear();
  if (rs.g_followcurve != 7 && rs.g_followcurve != 8) return false;
  const int n = rs.number_unique_density_patches;
  if (n < 5 || !rs.sort_reflectance) return false;
  std::vector<double> r(n), g(n), w(n, 1.0);
  for (int i = 0; i < n; i++)
    r[i] = rs.sort_reflectance[i].reflectance, g[i] = rs.sort_reflectance[i].gray;
  if (r[0] > r[n - 1]) std::reverse(r.begin(), r.end()), std::reverse(g.begin(), g.end());
  if (!strictly_monotone(g.data(), n)) return false;
  node_.resize(n);
  double df;
  int monotone;
  if (find_smooth_spline(n, r.data(), w.data(), g.data(), node_.data(), &df, &monotone, 1)) {
    node_.clear();
    return false;
  }
  for (int i = 0; i + 1 < n; i++) repair_segment(&node_[i], r[i + 1] - r[i], node_[i + 1].a);
  rising_ = g[n - 1] > g[0] ? 1 : -1;
  return true;
}

static double clamp_unit(double r) { return std::clamp(r, 0.0, 1.0); }

// The root t in [0, h] of a + b t + c t^2 + d t^3 = y, the cubic monotone
// there with y between its end values.
static double segment_root(const SplineNode& s, double h, double y) {
  const double sign = s.a + h * (s.b + h * (s.c + h * s.d)) >= s.a ? 1 : -1;
  double lo = 0, hi = h, t = 0.5 * h;
  for (int k = 0; k < 100; k++) {
    const double f = sign * (s.a + t * (s.b + t * (s.c + t * s.d)) - y);
    const double df = sign * (s.b + t * (2 * s.c + t * 3 * s.d));
    if (f == 0) return t;
    (f < 0 ? lo : hi) = t;
    double next = df > 0 ? t - f / df : lo;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - t) <= 1e-13 * h) return next;
    t = next;
  }
  return t;
}

double GraySpline::reflectance(double gray) const {
  const int n = (int)node_.size();
  const double y = rising_ * gray;
  // Beyond the ends, along the end tangents.
  for (int end : {0, n - 1}) {
    const SplineNode& s = node_[end];
    const bool beyond = end == 0 ? y < rising_ * s.a : y > rising_ * s.a;
    if (beyond) return clamp_unit(s.b != 0 ? s.x + (gray - s.a) / s.b : s.x);
  }
  // The last knot at or below the gray, in the spline's own direction.
  int lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    (rising_ * node_[mid].a <= y ? lo : hi) = mid;
  }
  const SplineNode& s = node_[lo];
  return clamp_unit(s.x + segment_root(s, node_[lo + 1].x - s.x, gray));
}
