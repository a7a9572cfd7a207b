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

bool GraySpline::fit_run_curve(const CurveChange& change) {
  const int leave_out = change.leave_out;
  node_.clear();
  if (rs.g_followcurve != 7 && rs.g_followcurve != 8) return false;
  const int all = rs.number_unique_density_patches;
  const int n = all - (leave_out >= 0 && leave_out < all);
  if (n < 5 || !rs.sort_reflectance) return false;
  std::vector<double> r, g, w(n, 1.0);
  for (int i = 0; i < all; i++)
    if (i != leave_out)
      r.push_back(rs.sort_reflectance[i].reflectance),
          g.push_back(rs.sort_reflectance[i].gray + (i == change.moved ? change.by : 0));
  if (r[0] > r[n - 1]) std::reverse(r.begin(), r.end()), std::reverse(g.begin(), g.end());
  if (!strictly_monotone(g.data(), n)) return false;
  node_.resize(n);
  double df;
  int monotone;
  if (find_smooth_spline(n, r.data(), w.data(), g.data(), node_.data(), &df, &monotone,
                         SplineMode::interpolating)) {
    node_.clear();
    return false;
  }
  for (int i = 0; i + 1 < n; i++) repair_segment(&node_[i], r[i + 1] - r[i], node_[i + 1].a);
  rising_ = g[n - 1] > g[0] ? 1 : -1;
  return true;
}

double GraySpline::gray(double r) const {
  const SplineNode &first = node_.front(), &last = node_.back();
  if (r <= first.x) return first.a + first.b * (r - first.x);
  if (r >= last.x) return last.a + last.b * (r - last.x);
  // The last knot at or below r.
  size_t lo = 0, hi = node_.size() - 1;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    (node_[mid].x <= r ? lo : hi) = mid;
  }
  const SplineNode& s = node_[lo];
  const double t = r - s.x;
  return s.a + t * (s.b + t * (s.c + t * s.d));
}

static double clamp_unit(double r) { return std::clamp(r, 0.0, 1.0); }

// The root t in [0, h] of a + b t + c t^2 + d t^3 = y, the cubic monotone
// there with y between its end values, by Newton steps from `t`, bisection
// where a step would leave the bracket. A step below 1e-12 of the segment
// is far below the float precision of the reflectance tables.
static double segment_root(const SplineNode& s, double h, double y, double t) {
  const double sign = s.a + h * (s.b + h * (s.c + h * s.d)) >= s.a ? 1 : -1;
  double lo = 0, hi = h;
  for (int k = 0; k < 100; k++) {
    const double f = sign * (s.a + t * (s.b + t * (s.c + t * s.d)) - y);
    const double df = sign * (s.b + t * (2 * s.c + t * 3 * s.d));
    if (f == 0) return t;
    (f < 0 ? lo : hi) = t;
    double next = df > 0 ? t - f / df : lo;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - t) <= 1e-12 * h) return next;
    t = next;
  }
  return t;
}

// The root's start on a segment: where its chord reaches y.
static double chord_root(const SplineNode& s, const SplineNode& next, double y) {
  const double h = next.x - s.x;
  return next.a != s.a ? std::clamp(h * (y - s.a) / (next.a - s.a), 0.0, h) : 0.5 * h;
}

// The reflectance beyond the end points, along the end tangents; false
// when the gray lies between them.
bool GraySpline::beyond_ends(double gray, double* r) const {
  const double y = rising_ * gray;
  const SplineNode& first = node_.front();
  const SplineNode& last = node_.back();
  const SplineNode* end = y < rising_ * first.a ? &first : y > rising_ * last.a ? &last : nullptr;
  if (!end) return false;
  *r = clamp_unit(end->b != 0 ? end->x + (gray - end->a) / end->b : end->x);
  return true;
}

double GraySpline::reflectance(double gray) const {
  double r;
  if (beyond_ends(gray, &r)) return r;
  // The last knot at or below the gray, in the spline's own direction.
  const double y = rising_ * gray;
  int lo = 0, hi = (int)node_.size() - 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    (rising_ * node_[mid].a <= y ? lo : hi) = mid;
  }
  const SplineNode &s = node_[lo], &next = node_[lo + 1];
  return clamp_unit(s.x + segment_root(s, next.x - s.x, gray, chord_root(s, next, gray)));
}

void GraySpline::reflectances(int first, int count, float* out) const {
  // Consecutive grays lie close on the spline: each root starts from the
  // last one, and the segment moves on with the grays.
  const int n = (int)node_.size();
  int i = rising_ > 0 ? 0 : n - 2;
  double t = -1;  // the last root on segment i, or -1
  for (int k = 0; k < count; k++) {
    const double gray = first + k;
    double r;
    if (beyond_ends(gray, &r)) {
      out[k] = (float)r;
      continue;
    }
    if (rising_ > 0)
      while (i < n - 2 && gray > node_[i + 1].a) i++, t = -1;
    else
      while (i > 0 && gray > node_[i].a) i--, t = -1;
    const SplineNode &s = node_[i], &next = node_[i + 1];
    const double h = next.x - s.x;
    t = segment_root(s, h, gray, t >= 0 ? t : chord_root(s, next, gray));
    out[k] = (float)clamp_unit(s.x + t);
  }
}
