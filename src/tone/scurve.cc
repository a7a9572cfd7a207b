// The S-curve tone curve: a four-parameter logistic of gray against
// reflectance, fitted to the density points by weighted nonlinear least
// squares (Levenberg-Marquardt with a scaled-pivoting 4 x 4 LU solve), and
// its closed-form inverse.
#include "tone/scurve.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/allocation.h"
#include "base/report_output.h"
#include "base/run_state.h"
#include "tone/tone_types.h"

// ln 81: the logistic rises from 10 % to 90 % of its range over this width.
static const double kLogistic10to90 = 4.394449154672439;

// Compares instead of subtracting: a difference such as 0.7 - 0.2 cut to an int would be 0 and
// make the two knots look equal.
int compare_reflectance_pairs(const void* a, const void* b) {
  const double ra = static_cast<const ReflectanceKnot*>(a)->reflectance;
  const double rb = static_cast<const ReflectanceKnot*>(b)->reflectance;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

void set_up_sort_reflectance_pairs() {
  const int n = rs.number_unique_density_patches;
  free(rs.sort_reflectance);
  rs.sort_reflectance = static_cast<ReflectanceKnot*>(calloc_or_end(
      n > 0 ? n : 1, sizeof(ReflectanceKnot),
      "Error: Could not calloc sufficient space for reflectance sorted data\n",
      AllocNotice::kStandardError, "set_up_sort_reflectance_pairs"));
  // The bound k < n keeps the writes inside the table, which is sized by the unique density
  // patches and not by the full pattern. Each knot records its patch index because the sort
  // separates knots from pattern order, and scurve_sigmas goes back through that index for the
  // spread.
  int k = 0;
  for (unsigned i = 0; i < rs.g_number_of_patches && k < n; i++) {
    const TargetPatch& patch = rs.g_test_pattern[i];
    if (patch.kind != 1) continue;
    rs.sort_reflectance[k].gray = patch.avg_gray;
    rs.sort_reflectance[k].reflectance = patch.avg_reflectance;
    rs.sort_reflectance[k].patch = (int)i;
    k++;
  }
  if (n > 0) qsort(rs.sort_reflectance, n, sizeof(ReflectanceKnot), compare_reflectance_pairs);
}

// --- linear algebra -------------------------------------------------------

int lu_decomp(double** a, int n, int* perm, double* scale) {
  // Each row's largest element sets its scale, so the pivot choice compares sizes relative to the
  // row. Of the rows (1, 1000) and (1, 1), the first has scaled size 0.001 and the second 1, so
  // the second becomes the pivot row. A row of zeros has no scale and means a singular matrix.
  for (int i = 0; i < n; i++) {
    double largest = 0.0;
    for (int j = 0; j < n; j++) largest = fmax(largest, fabs(a[i][j]));
    if (largest == 0.0) return 0;
    scale[i] = 1.0 / largest;
    perm[i] = i;
  }
  for (int j = 0; j + 1 < n; j++) {
    int pivot = j;
    double largest = 0.0;
    for (int i = j; i < n; i++) {
      const double size = fabs(a[perm[i]][j]) * scale[perm[i]];
      if (size > largest) largest = size, pivot = i;
    }
    if (largest == 0.0) return 0;
    // Only the entries of perm are swapped, so every later access to a row, here and in lu_solve,
    // has to go through perm.
    const int swap = perm[j];
    perm[j] = perm[pivot];
    perm[pivot] = swap;
    const double* prow = a[perm[j]];
    for (int i = j + 1; i < n; i++) {
      double* row = a[perm[i]];
      const double multiplier = row[j] / prow[j];
      // The multiplier takes the place of the element it eliminates, which stores L (its unit
      // diagonal implied) below U in the same matrix.
      row[j] = multiplier;
      if (multiplier != 0.0)
        for (int k = j + 1; k < n; k++) row[k] -= multiplier * prow[k];
    }
  }
  // The loop stops before the last column, so the last pivot is tested here.
  return a[perm[n - 1]][n - 1] != 0.0;
}

// Forward substitution with L fills c, then back substitution with U writes the solution. The
// scratch vector is needed because the first pass reads b in perm order, and storing results in b
// would overwrite elements still to be read.
void lu_solve(double** a, double* b, int n, const int* perm) {
  std::vector<double> c(n);
  for (int i = 0; i < n; i++) {
    double sum = b[perm[i]];
    for (int j = 0; j < i; j++) sum -= a[perm[i]][j] * c[j];
    c[i] = sum;
  }
  for (int i = n - 1; i >= 0; i--) {
    double sum = c[i];
    for (int j = i + 1; j < n; j++) sum -= a[perm[i]][j] * b[j];
    b[i] = sum / a[perm[i]][i];
  }
}

void least_squares(int n, const double* x, const double* y, double* slope, double* intercept) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  // Equal x values are detected by comparison, because rounding can leave the denominator slightly
  // off zero when it should vanish.
  bool spread = false;
  for (int i = 0; i < n; i++) {
    sx += x[i], sy += y[i], sxx += x[i] * x[i], sxy += x[i] * y[i];
    if (x[i] != x[0]) spread = true;
  }
  const double xbar = sx / n, ybar = sy / n;
  *slope = spread ? (sxy - n * xbar * ybar) / (sxx - n * xbar * xbar) : 0.0;
  *intercept = ybar - *slope * xbar;
}

// --- the fit --------------------------------------------------------------

// Reflectance where the interpolated gray reaches g: in the last interval
// with y[i] <= g < y[i+1], or in the first one when there is none.
static double reflectance_at_gray(int n, const double* x, const double* y, double g, int* index) {
  int i = 0;
  for (int j = 0; j + 1 < n; j++)
    if (y[j] <= g && g < y[j + 1]) i = j;
  *index = i;
  // With gray 10 at 0.1 and gray 50 at 0.5, gray 34 gives 0.1 + 24 * 0.4 / 40 = 0.34. When no
  // interval matched, this extends the line of the first one. Equal grays in the chosen interval
  // give a non-finite result, which the caller tests for.
  return x[i] + (g - y[i]) * (x[i + 1] - x[i]) / (y[i + 1] - y[i]);
}

int scurve_starting_values(int n, const double* x, const double* y, double p[4]) {
  if (n < 2) return 1;
  double ymin = y[0], ymax = y[0];
  for (int i = 1; i < n; i++) ymin = fmin(ymin, y[i]), ymax = fmax(ymax, y[i]);
  const double R = ymax - ymin;
  if (!(R > 0)) return 3;
  int i10, i50, i90;
  double r10 = reflectance_at_gray(n, x, y, ymin + 0.1 * R, &i10);
  double r50 = reflectance_at_gray(n, x, y, ymin + 0.5 * R, &i50);
  double r90 = reflectance_at_gray(n, x, y, ymin + 0.9 * R, &i90);
  if (!std::isfinite(r10) || !std::isfinite(r50) || !std::isfinite(r90) || r90 == r10) {
    // No usable 10 % and 90 % crossings (an interval of equal grays): let
    // the rise span the measured reflectance range instead.
    if (!(x[n - 1] > x[0])) return 2;
    r10 = x[0];
    r90 = x[n - 1];
    r50 = 0.5 * (x[0] + x[n - 1]);
  }
  // The slope makes the logistic rise from 10 % to 90 % between r10 and r90, and c puts its
  // midpoint at r50. With r10 = 0.1, r50 = 0.5 and r90 = 0.9, m is about 5.49 and c about -2.75.
  const double m = kLogistic10to90 / (r90 - r10);
  const double c = -m * r50;
  double slope, b0;
  // The line goes through the first few points only, to estimate the gray at reflectance 0 as its
  // intercept b0. An i10 up to 3 uses 2 points, an i10 of 7 uses 4.
  least_squares(((i10 > 3 ? i10 : 3) + 1) / 2, x, y, &slope, &b0);
  // Choosing a this way makes a logistic of height R pass through b0 at reflectance 0. The next
  // line then rescales the height so that the curve reaches ymax at reflectance 1.
  const double a = b0 - R / (exp(m * r50) + 1.0);
  const double k = (ymax - a) * (exp(-(1.0 - r50) * m) + 1.0);
  p[0] = k, p[1] = c, p[2] = m, p[3] = a;
  for (int j = 0; j < 4; j++)
    if (!std::isfinite(p[j])) return 4;
  return 0;
}

// Accumulates the normal equations of the linearized fit: beta is minus half the gradient of
// chi-square, and alpha is half its curvature with second derivatives of the model left out.
// Solving alpha * step = beta therefore gives a step to add to p. Every sig must be nonzero.
double partials(int n, const double* x, const double* y, const double* sig, const double p[4],
                double alpha[4][4], double beta[4]) {
  const double k = p[0], c = p[1], m = p[2], a = p[3];
  for (int i = 0; i < 4; i++) {
    beta[i] = 0.0;
    for (int j = 0; j < 4; j++) alpha[i][j] = 0.0;
  }
  double chisq = 0.0;
  for (int i = 0; i < n; i++) {
    const double E = exp(-(m * x[i] + c));
    const double h = 1.0 / (1.0 + E);
    // At an overflowing E the slope term E h^2 tends to 0.
    const double slope = std::isinf(E) ? 0.0 : k * E * h * h;
    // Derivatives of the fitted gray by k, c, m and a, in the order of p.
    const double d[4] = {h, slope, slope * x[i], 1.0};
    const double w = 1.0 / (sig[i] * sig[i]);
    const double delta = y[i] - (k * h + a);
    for (int q = 0; q < 4; q++) {
      beta[q] += w * delta * d[q];
      for (int r = q; r < 4; r++) alpha[q][r] += w * d[q] * d[r];
    }
    chisq += w * delta * delta;
  }
  return chisq;
}

// The damped normal matrix alpha with its diagonal times (1 + lambda);
// false when it overflowed, which ends the search like an infinite lambda.
static bool damped_matrix(const double alpha[4][4], double lambda, double out[4][4]) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      out[i][j] = i <= j ? alpha[i][j] : alpha[j][i];
      if (i == j) out[i][j] *= 1.0 + lambda;
      if (!std::isfinite(out[i][j])) return false;
    }
  return true;
}

// Repeats a damped step from the best parameters so far. An accepted step cuts lambda tenfold,
// towards the full Gauss-Newton step; a rejected one raises it ninefold, towards short steps down
// the gradient, and reuses alpha and beta of the unchanged p.
double levmarq(int n, const double* x, const double* y, const double* sig, double p[4]) {
  double alpha[4][4], beta[4];
  double current = partials(n, x, y, sig, p, alpha, beta);
  // A chi-square of 0 is already an exact fit. NaN also returns here, and scurve_fit then treats
  // it as a failure.
  if (!(current > 0)) return current;
  double lambda = 0.01, previous = current;
  int small_steps = 0;
  for (;;) {
    // A rejected step sets previous equal to current, so this stop can only follow directly on an
    // accepted step. small_steps is not reset, so the small gains need not be consecutive.
    if (small_steps >= 2 && previous - current > 0 && previous - current <= 0.001) break;
    double A[4][4], scale[4], delta[4];
    double* rows[4] = {A[0], A[1], A[2], A[3]};
    int perm[4];
    if (!damped_matrix(alpha, lambda, A)) break;
    if (!lu_decomp(rows, 4, perm, scale)) return HUGE_VAL;
    for (int i = 0; i < 4; i++) delta[i] = beta[i];
    lu_solve(rows, delta, 4, perm);
    double trial[4], trial_alpha[4][4], trial_beta[4];
    for (int i = 0; i < 4; i++) trial[i] = p[i] + delta[i];
    const double trial_chisq = partials(n, x, y, sig, trial, trial_alpha, trial_beta);
    // A NaN trial compares false and counts as rejected, which shortens the next step.
    if (trial_chisq < current) {
      const double before = current, decrease = current - trial_chisq;
      for (int i = 0; i < 4; i++) {
        p[i] = trial[i];
        beta[i] = trial_beta[i];
        for (int j = 0; j < 4; j++) alpha[i][j] = trial_alpha[i][j];
      }
      current = trial_chisq;
      lambda *= 0.1;
      if (lambda <= 1e-100 || std::isinf(lambda)) break;
      if (decrease < 0.001) small_steps++;
      previous = before;
      if (!(current > 0)) break;
    } else {
      // When no step improves the fit, lambda grows until it or the damped diagonal overflows, and
      // that ends the loop with the last accepted p.
      lambda *= 9.0;
      if (lambda <= 1e-100 || std::isinf(lambda)) break;
      previous = current;
    }
  }
  return current;
}

// Fitted gray of the S-curve at reflectance r.
static double logistic(const double p[4], double r) {
  return p[3] + p[0] / (1.0 + exp(-(p[2] * r + p[1])));
}

std::vector<double> scurve_sigmas() {
  const int n = rs.number_unique_density_patches > 0 ? rs.number_unique_density_patches : 0;
  std::vector<double> sig(n);
  double smallest = HUGE_VAL;
  for (int i = 0; i < n; i++) {
    // Needs the table from set_up_sort_reflectance_pairs, whose patch index leads to the spread.
    // Spreads of 2, 0 and 5 become 2, 0.2 and 5, so the unmeasured point weighs 25 against 0.25
    // for the first.
    sig[i] = rs.g_test_pattern[rs.sort_reflectance[i].patch].stat_sd;
    if (sig[i] > 0 && sig[i] < smallest) smallest = sig[i];
  }
  // An unmeasured spread gets a tenth of the smallest measured one. With
  // none measured (a noise-free target) every point weighs the same: zero
  // weights would leave the starting values as the fit.
  for (int i = 0; i < n; i++)
    if (!(sig[i] > 0)) sig[i] = std::isinf(smallest) ? 1.0 : 0.1 * smallest;
  return sig;
}

double scurve_fit() {
  set_up_sort_reflectance_pairs();
  const int n = rs.number_unique_density_patches > 0 ? rs.number_unique_density_patches : 0;
  std::vector<double> x(n), y(n), sig = scurve_sigmas();
  for (int i = 0; i < n; i++) {
    x[i] = rs.sort_reflectance[i].reflectance;
    y[i] = rs.sort_reflectance[i].gray;
  }

  double p[4];
  double chisq = HUGE_VAL;
  switch (scurve_starting_values(n, x.data(), y.data(), p)) {
    case 0:
      chisq = levmarq(n, x.data(), y.data(), sig.data(), p);
      break;
    case 1:
      report_printf("S-curve Fit needs at least 2 density points (%d found).\n", n);
      break;
    case 2:
      report_printf("S-curve Fit: all density points have the same reflectance.\n");
      break;
    case 3:
      report_printf("S-curve Fit: all density points have the same gray.\n");
      break;
    default:
      report_printf("S-curve Fit: no finite starting values for these density points.\n");
  }
  // chisq keeps its infinite initial value when there were no starting values, so those cases and
  // a singular system meet in this one test; its negated form also catches NaN. The shared
  // parameters are written only after it, so a failed fit leaves them as they were.
  if (!(chisq < HUGE_VAL)) {
    report_printf("ERROR:  S-curve Fit failed.  Program unable to continue.");
    report_printf("Please select a different curve fit option");
    return HUGE_VAL;
  }
  rs.g_k = p[0], rs.g_c = p[1], rs.g_m = p[2], rs.g_a = p[3];
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    TargetPatch& patch = rs.g_test_pattern[i];
    if (patch.kind == 1) patch.scurve_gray = logistic(p, patch.avg_reflectance);
  }
  return chisq;
}

// Solves gray = a + k / (1 + E) for E = t - 1 and then for r. With a = 0, k = 200, c = -5 and m =
// 10, gray 100 gives t = 2, log 1 = 0 and reflectance 0.5. Grays at or below a give 0, and for
// positive k those at or above a + k give 1, because the logarithm has no value there.
double compute_scurve_grey_to_reflectance(double gray) {
  if (gray <= rs.g_a) return 0.0;
  const double t = rs.g_k / (gray - rs.g_a);
  if (t <= 1.0) return 1.0;
  const double r = -(log(t - 1.0) + rs.g_c) / rs.g_m;
  if (!(r > 0.0)) return 0.0;  // also NaN, from parameters never fitted
  return r > 1.0 ? 1.0 : r;
}
