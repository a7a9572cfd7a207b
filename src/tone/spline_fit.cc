// The spline tone curves: a smoothing spline of gray against reflectance
// with one-at-a-time flier removal, which also proposes the curve type, and
// the interpolating inverse spline (reflectance against gray) with segments
// that turn back inside their interval replaced by their chords.
#include "tone/spline_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "base/mtfexit.h"
#include "base/report_output.h"
#include "base/run_state.h"
#include "tone/scurve.h"
#include "tone/smoothing_spline.h"

// df below this means the smoothing spline has become a straight line.
static const double kStraightLineDf = 2.00002;

static double cubic(double a, double b, double c, double d, double t) {
  return a + b * t + c * t * t + d * t * t * t;
}

// The spline of the nodes at r: the segment of the last node with x <= r,
// the first node's tangent below the first node.
static double spline_value(const SplineNode* node, int m, double r) {
  int i = m - 1;
  while (i > 0 && node[i].x > r) i--;
  const double t = r - node[i].x;
  if (t < 0) return node[0].a + node[0].b * t;
  return cubic(node[i].a, node[i].b, node[i].c, node[i].d, t);
}

// The first and last points bound the tone range and are never removed.
int find_flier(int m, const double* y, const double* w, const SplineNode* node) {
  if (m < 6) return -1;
  std::vector<double> r(m), size(m);
  double sum = 0, sum2 = 0;
  int k = 0;
  for (int i = 0; i < m; i++) {
    r[i] = (y[i] - node[i].a) / w[i];
    size[i] = fabs(r[i]);
    if (size[i] > size[k]) k = i;
    sum += r[i], sum2 += r[i] * r[i];
  }
  const double mean = sum / m;
  const double sd = sqrt(std::max(0.0, sum2 / m - mean * mean));
  std::sort(size.begin(), size.end(), std::greater<double>());
  if (!(size[0] - size[2] > sd)) return -1;
  if (k == 0 || k == m - 1) return -1;
  return (y[k - 1] - y[k]) * (y[k] - y[k + 1]) < 0 ? k : -1;
}

int residual_sign_changes(int m, const double* y, const SplineNode* node) {
  auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
  int last = sign(y[0] - node[0].a), changes = 0;
  for (int i = 1; i < m; i++) {
    const int s = sign(y[i] - node[i].a);
    if (s != 0 && s != last) changes++, last = s;
  }
  return changes;
}

// Spread of a density point for the criterion: its trimmed standard
// deviation, or a tenth of the smallest measured one where it is 0.
static double criterion_sigma(const TargetPatch& patch, double smallest) {
  if (patch.stat_sd > 0) return patch.stat_sd;
  return std::isinf(smallest) ? HUGE_VAL : 0.1 * smallest;
}

static double criterion(const int* patch, int n, int m, bool line) {
  double smallest = HUGE_VAL;
  for (int i = 0; i < m; i++) {
    const double sd = rs.g_test_pattern[patch[i]].stat_sd;
    if (sd > 0 && sd < smallest) smallest = sd;
  }
  double sum = 0;
  for (int i = 0; i < n; i++) {
    const TargetPatch& p = rs.g_test_pattern[patch[i]];
    const double fitted = line ? p.avg_reflectance * rs.g_slope + rs.g_intercept : p.spline_gray;
    const double z = (fitted - p.avg_gray) / criterion_sigma(p, smallest);
    sum += z * z;
  }
  return sum / n;
}

namespace {
// The points of the smoothing stage in reflectance order; the first m are
// fitted, the removed fliers follow them in the patch array.
struct SmoothingPoints {
  int n, m;
  double *x, *y, *w;
  std::vector<int> patch;
  SplineNode* node;
};
}  // namespace

static void load_points(SmoothingPoints* p) {
  const int n = rs.number_unique_density_patches > 0 ? rs.number_unique_density_patches : 0;
  p->n = p->m = n;
  p->x = NewVector(n);
  p->y = NewVector(n);
  p->w = NewVector(n);
  p->node = NewSplineVector(n);
  p->patch.assign(n, 0);
  for (int i = 0; i < n; i++) {
    p->x[i] = rs.sort_reflectance[i].reflectance;
    p->y[i] = rs.sort_reflectance[i].gray;
    p->w[i] = n - 1;
    p->patch[i] = rs.sort_reflectance[i].patch;
  }
}

static void free_points(SmoothingPoints* p) { free(p->x), free(p->y), free(p->w), free(p->node); }

// Moves point k behind the fitted ones and reports it.
static void remove_flier(SmoothingPoints* p, int k) {
  const int flier = p->patch[k];
  report_printf("Removed patch %s from smoothed spline curve fit (appears to be a flyer).\n",
                rs.g_test_pattern[flier].label);
  for (int j = k; j + 1 < p->m; j++) {
    p->x[j] = p->x[j + 1], p->y[j] = p->y[j + 1], p->w[j] = p->w[j + 1];
    p->patch[j] = p->patch[j + 1];
  }
  p->patch[p->m - 1] = flier;
  p->m--;
}

// Smooths the points, removing one flier per round. Returns false when there
// are too few points for a fit; solver failures end the program.
static bool fit_without_fliers(SmoothingPoints* p, double* df) {
  for (;;) {
    int solver_monotone;
    const int code = find_smooth_spline(p->m, p->x, p->w, p->y, p->node, df, &solver_monotone,
                                        SplineMode::smoothing);
    if (code == kSplineTooFewPoints) {
      report_printf("Cannot do spline fit, requires at least 5 density patches.\n");
      return false;
    }
    if (code) {
      if (code == kSplineXNotIncreasing)
        report_printf("ERROR: Multiple patches at same reflectance\n");
      else
        report_printf("ERROR (%d): During computation of spline smoothing\n", code);
      free_points(p);
      mtfexit(-1);
    }
    const int k = find_flier(p->m, p->y, p->w, p->node);
    if (k < 0) return true;
    remove_flier(p, k);
  }
}

// The fitted grays of every density point, removed fliers included.
static void store_spline_grays(const SmoothingPoints& p) {
  for (int i = 0; i < p.m; i++) rs.g_test_pattern[p.patch[i]].spline_gray = p.node[i].a;
  for (int i = p.m; i < p.n; i++) {
    TargetPatch& patch = rs.g_test_pattern[p.patch[i]];
    patch.spline_gray = spline_value(p.node, p.m, patch.avg_reflectance);
  }
}

int smooth_spline(int* monotone, double* P) {
  set_up_sort_reflectance_pairs();
  SmoothingPoints p;
  load_points(&p);
  double df = 0;
  const bool fitted = fit_without_fliers(&p, &df);
  const bool line = fitted && df < kStraightLineDf && p.m == p.n;
  if (line) {  // the regression line replaces the collapsed spline
    for (int i = 0; i < p.m; i++) {
      p.node[i].d = p.node[i].c = 0;
      p.node[i].b = rs.g_slope;
      p.node[i].a = p.x[i] * rs.g_slope + rs.g_intercept;
    }
  }
  *monotone = strictly_monotone(p.y, p.m);

  int proposal = 6;
  *P = 0;
  if (!fitted) {
    // No spline: nothing is predicted, the regression line will serve.
    for (int i = 0; i < p.n; i++) rs.g_test_pattern[p.patch[i]].spline_gray = 0;
  } else {
    store_spline_grays(p);
    if (*monotone == 0 || residual_sign_changes(p.m, p.y, p.node) >= p.m * 0.3333333) {
      proposal = line ? 6 : 8;
      *P = criterion(p.patch.data(), p.n, p.m, line);
    } else {
      proposal = 7;
    }
  }
  free_points(&p);
  return proposal;
}

void repair_segment(SplineNode* node, double length, double next_a) {
  const double b = node->b, c = node->c, d = node->d;
  if (c == 0 && d == 0) return;  // already a straight line
  double g, h;
  if (d != 0) {
    const double D = c * c - 3 * d * b;
    if (D >= 0) {
      const double r1 = (-c - sqrt(D)) / (3 * d), r2 = (sqrt(D) - c) / (3 * d);
      g = std::min(r1, r2), h = std::max(r1, r2);
    } else {
      g = h = HUGE_VAL;
    }
  } else {
    g = h = b / (-2 * c);
  }
  if (h <= 0 || g >= length || (g <= 0 && h >= length)) return;
  node->d = node->c = 0;
  node->b = (next_a - node->a) / length;
}

void invert_spline() {
  const int n = rs.number_unique_density_patches > 0 ? rs.number_unique_density_patches : 0;
  ReflectanceKnot* knot = rs.sort_reflectance;
  if (rs.g_followcurve == 8)
    for (int i = 0; i < n; i++) knot[i].gray = rs.g_test_pattern[knot[i].patch].spline_gray;
  if (n >= 2 && knot[0].gray > knot[n - 1].gray) std::reverse(knot, knot + n);

  double* gray = NewVector(n);
  double* reflectance = NewVector(n);
  double* w = NewVector(n);
  SplineNode* node = NewSplineVector(n);
  for (int i = 0; i < n; i++)
    gray[i] = knot[i].gray, reflectance[i] = knot[i].reflectance, w[i] = 1.0;
  double df;
  int solver_monotone;
  const int code = find_smooth_spline(n, gray, w, reflectance, node, &df, &solver_monotone,
                                      SplineMode::interpolating);
  if (code) {
    if (code == kSplineXNotIncreasing)
      report_printf("\nERROR2: Spline Graylevels are not strictly increasing\n");
    else
      report_printf("\nERROR2: Invert_Spline computation error\n");
    report_printf("Switching to S-curve Fit\n");
    rs.g_followcurve = 9;
  } else {
    for (int i = 0; i + 1 < n; i++) repair_segment(&node[i], gray[i + 1] - gray[i], node[i + 1].a);
    for (int i = 0; i < n; i++) {
      knot[i].gray = node[i].x;
      knot[i].reflectance = node[i].a;
      knot[i].b = node[i].b, knot[i].c = node[i].c, knot[i].d = node[i].d;
    }
  }
  free(gray), free(reflectance), free(w), free(node);
}

double compute_spline_grey_to_reflectance(double gray) {
  const ReflectanceKnot* knot = rs.sort_reflectance;
  int i = rs.number_unique_density_patches - 1;
  while (i > 0 && knot[i].gray > gray) i--;
  const double t = gray - knot[i].gray;
  const double r = t < 0 ? knot[0].reflectance + knot[0].b * t
                         : cubic(knot[i].reflectance, knot[i].b, knot[i].c, knot[i].d, t);
  if (!(r > 0)) return 0;
  return r > 1 ? 1 : r;
}
