// The tone curve's error propagated to a device MTF (the delta method,
// each source of error taken as one standard uncertainty). Each source is a
// change dG(r) of the curve's gray at reflectance r; a pixel of gray G(r)
// then reads the reflectance x where G(x) + dG(x) = G(r), to first order
// r - dG(r) / G'(r) (solved in full, since a curve that misfits its points
// can be far off). The fit is linear in the reflectances, and the pixels
// of a patch of mean a and amplitude A spread evenly over the phases t of
// a + A sin t, so the change moves a by the mean of the reflectance change
// over the phases and A by twice the mean of it times sin t; the MTF's
// change follows, and the sources, independent, add in quadrature.
//
// The sources:
// - each density point's gray, known no better than the patch's spread
//   and never better than the rounding to a whole gray (1 / sqrt(12) of a
//   gray for a flat patch): the curve refitted with that gray moved by its
//   uncertainty (interpolating curves: piecewise linear and the splines,
//   exact since they are linear in their grays), or the least-squares
//   sensitivity of the fitted curve to it (regression line and S-curve),
//   the Gauss-Newton hat J(r)' C^-1 J_i w_i with C = sum w_j J_j J_j';
// - the curve between its points: for an interpolating curve, how far it
//   moves when it loses one of its n points (each such change weighed by
//   1 / sqrt(n), which rather overstates the curve's error with every point
//   in); for a least-squares curve, its misfit: the polyline through the
//   points against the curve, weighed by the share of the points' scatter
//   about the curve that their uncertainty does not explain,
//   sqrt(1 - (n - parameters) / chi^2), and the same scatter scales every
//   point's uncertainty by the Birge ratio sqrt(chi^2 / (n - parameters))
//   where that exceeds 1.
#include "device_mtf/tone_error.h"

#include <algorithm>
#include <cmath>

#include "base/run_state.h"
#include "base/units.h"
#include "tone/gray_spline.h"
#include "tone/scurve.h"
#include "tone/tone_types.h"

namespace {

// The standard deviation of rounding to a whole gray.
const double kRoundingSd = 0.28867513459481287;  // 1 / sqrt(12)

// Phases the means over a patch are taken at.
const int kPhases = 16;
// Newton steps for the reflectance through a changed curve: a few serve,
// the changed curves being smooth and the start close.
const int kNewtonSteps = 3;

// A density point: reflectance, gray and the gray's standard uncertainty.
struct Point {
  double r, g, sd;
};

double gray_sd(int patch) { return std::fmax(rs.g_test_pattern[patch].stat_sd, kRoundingSd); }

// The points the curve passes through or is fitted to, in rising
// reflectance: the knots of rs.sort_reflectance (the splines and the
// S-curve are built on them), or the density patches themselves.
std::vector<Point> curve_points(bool knots) {
  std::vector<Point> p;
  if (knots) {
    for (int i = 0; rs.sort_reflectance && i < rs.number_unique_density_patches; i++) {
      const ReflectanceKnot& k = rs.sort_reflectance[i];
      p.push_back({k.reflectance, k.gray, gray_sd(k.patch)});
    }
    return p;
  }
  for (unsigned i = 0; i < rs.g_number_of_patches; i++)
    if (rs.g_test_pattern[i].kind == 1)
      p.push_back({rs.g_test_pattern[i].avg_reflectance, rs.g_test_pattern[i].avg_gray,
                   gray_sd((int)i)});
  std::sort(p.begin(), p.end(), [](const Point& x, const Point& y) { return x.r < y.r; });
  return p;
}

// Gray at r on the polyline through the points (at least two), beyond the
// ends along the end segments.
double polyline_gray(const std::vector<Point>& p, double r) {
  size_t k = 0;
  while (k + 2 < p.size() && p[k + 1].r <= r) k++;
  const Point &lo = p[k], &hi = p[k + 1];
  return hi.r != lo.r ? lo.g + (hi.g - lo.g) * (r - lo.r) / (hi.r - lo.r) : lo.g;
}

std::vector<Point> changed(const std::vector<Point>& points, const CurveChange& c) {
  std::vector<Point> p;
  for (int i = 0; i < (int)points.size(); i++) {
    if (i == c.leave_out) continue;
    p.push_back(points[i]);
    if (i == c.moved) p.back().g += c.by;
  }
  return p;
}

}  // namespace

ToneError::ToneError(const GraySpline* spline) {
  switch (rs.g_followcurve) {
    case 5:
    case 7:
    case 8:
      interpolating_curve(rs.g_followcurve == 5 ? nullptr : spline);
      break;
    case 6:
    case 9:
      least_squares_curve(rs.g_followcurve == 9);
      break;
    default:
      break;
  }
}

void ToneError::interpolating_curve(const GraySpline* spline) {
  const std::vector<Point> points = curve_points(spline != nullptr);
  const int n = (int)points.size();
  if (n < 2) return;
  // The curve with a change, or null when it cannot be built.
  const auto curve = [&](const CurveChange& c) -> Curve {
    if (spline) {
      GraySpline s;
      if (!s.fit_run_curve(c)) return nullptr;
      return [s](double r) { return s.gray(r); };
    }
    const std::vector<Point> p = changed(points, c);
    if (p.size() < 2) return nullptr;
    return [p](double r) { return polyline_gray(p, r); };
  };
  if (spline)
    gray_ = [s = *spline](double r) { return s.gray(r); };
  else
    gray_ = curve({});
  const Curve full = gray_;
  const double weight = 1 / std::sqrt((double)n);
  for (int i = 0; i < n; i++) {
    CurveChange moved;
    moved.moved = i, moved.by = points[i].sd;
    if (const Curve f = curve(moved)) shifts_.push_back([f, full](double r) { return f(r) - full(r); });
    CurveChange without;
    without.leave_out = i;
    if (const Curve f = curve(without))
      shifts_.push_back([f, full, weight](double r) { return weight * (f(r) - full(r)); });
  }
}

void ToneError::least_squares_curve(bool logistic) {
  const std::vector<Point> points = curve_points(logistic);
  const int n = (int)points.size(), q = logistic ? 4 : 2;
  if (n < q) return;
  // The fit's weights, and the gradient of the curve's gray with respect to
  // its parameters (k, c, m, a of a + k / (1 + exp(-(m r + c))), or the
  // intercept and slope of the line).
  std::vector<double> w(n, 1.0);
  std::function<void(double, double*)> gradient;
  if (logistic) {
    const std::vector<double> sig = scurve_sigmas();
    for (int i = 0; i < n; i++) w[i] = 1 / (sig[i] * sig[i]);
    const double k = rs.g_k, c = rs.g_c, m = rs.g_m, a = rs.g_a;
    gray_ = [=](double r) { return a + k / (1 + std::exp(-(m * r + c))); };
    gradient = [=](double r, double* d) {
      const double E = std::exp(-(m * r + c)), h = 1 / (1 + E);
      const double slope = std::isinf(E) ? 0.0 : k * E * h * h;
      d[0] = h, d[1] = slope, d[2] = slope * r, d[3] = 1;
    };
  } else {
    const double b0 = rs.g_intercept, b1 = rs.g_slope;
    gray_ = [=](double r) { return b0 + b1 * r; };
    gradient = [](double r, double* d) { d[0] = 1, d[1] = r; };
  }
  double C[4][4] = {}, J[4];
  double chi2 = 0;
  for (const Point& p : points) {
    gradient(p.r, J);
    const double wi = w[&p - points.data()];
    for (int u = 0; u < q; u++)
      for (int v = 0; v < q; v++) C[u][v] += wi * J[u] * J[v];
    const double z = (p.g - gray_(p.r)) / p.sd;
    chi2 += z * z;
  }
  double* rows[4] = {C[0], C[1], C[2], C[3]};
  int perm[4];
  double scale[4];
  if (!lu_decomp(rows, q, perm, scale)) return;
  // Points that scatter about the curve more than their uncertainty says
  // leave its parameters that much less certain (the Birge ratio).
  const double birge = n > q ? std::fmax(1.0, std::sqrt(chi2 / (n - q))) : 1.0;
  for (int i = 0; i < n; i++) {
    // The parameters' change when point i's gray moves by its uncertainty.
    std::vector<double> dp(q);
    gradient(points[i].r, J);
    for (int u = 0; u < q; u++) dp[u] = w[i] * J[u] * points[i].sd * birge;
    lu_solve(rows, dp.data(), q, perm);
    shifts_.push_back([gradient, dp, q](double r) {
      double d[4], s = 0;
      gradient(r, d);
      for (int u = 0; u < q; u++) s += d[u] * dp[u];
      return s;
    });
  }
  // The share of the points' scatter about the curve that their
  // uncertainty does not explain is the curve's own misfit: that share of
  // the polyline through the points against the curve.
  const double misfit = n > q && chi2 > 0 ? std::sqrt(std::fmax(0.0, 1 - (n - q) / chi2)) : 0;
  if (misfit > 0 && n >= 2) {
    const Curve curve = gray_;
    shifts_.push_back(
        [points, curve, misfit](double r) { return misfit * (polyline_gray(points, r) - curve(r)); });
  }
}

// The reflectance a pixel of gray G(r) reads through the curve changed by
// `shift`: the root of G(x) + shift(x) = G(r) by Newton steps from r, whose
// first is the first-order r - shift(r) / G'(r) for a small change.
double ToneError::changed_reflectance(const Curve& shift, double r) const {
  const double gray = gray_(r), h = 1e-4;
  const auto changed = [&](double x) { return gray_(x) + shift(x); };
  double x = r;
  for (int i = 0; i < kNewtonSteps; i++) {
    const double slope = (changed(x + h) - changed(x - h)) / (2 * h);
    const double next = x - (changed(x) - gray) / slope;
    // A flat stretch (no slope) reads no reflectance; keep the last step.
    if (!std::isfinite(next)) break;
    x = next;
  }
  return x;
}

double ToneError::mtf_se(double a, double A, double m) const {
  if (shifts_.empty() || !(a > 0) || !(m > 0)) return 0;
  double sin_t[kPhases];
  for (int k = 0; k < kPhases; k++) sin_t[k] = std::sin(2 * kPi * (k + 0.5) / kPhases);
  const double M = A / (a * m);
  double var = 0;
  for (const Curve& shift : shifts_) {
    double da = 0, dA = 0;
    for (int k = 0; k < kPhases; k++) {
      const double r = a + A * sin_t[k], d = changed_reflectance(shift, r) - r;
      da += d, dA += d * sin_t[k];
    }
    da /= kPhases, dA *= 2.0 / kPhases;
    const double dM = (A + dA) / ((a + da) * m) - M;
    if (std::isfinite(dM)) var += dM * dM;
  }
  return std::sqrt(var);
}

double ToneError::gray_slope(double r) const {
  const double h = 1e-4;
  return gray_ ? (gray_(r + h) - gray_(r - h)) / (2 * h) : 0;
}
