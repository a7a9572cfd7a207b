// Cubic smoothing spline in the Reinsch form: with T the tridiagonal matrix
// of the interval lengths and Q the second-difference matrix, the quadratic
// coefficients u solve (T + lambda Q^T W Q) u = Q^T y and the fitted values
// are y - lambda W Q u. The smoothing parameter minimizes the generalized
// cross-validation score, found by Brent's search without derivatives.
#include "tone/smoothing_spline.h"

#include <cmath>
#include <cstdlib>

#include "base/allocation.h"

// ln 16: lambda is searched on a scale of powers of 16.
static const double kLn16 = 2.772589;

// --- allocation -----------------------------------------------------------

double* NewVector(int n) {
  // A count of 0 or less still requests one element, so a zero-sized request is never made.
  return static_cast<double*>(calloc_or_end(n > 0 ? n : 1, sizeof(double),
                                            "Could not allocate memory in NewVector().",
                                            AllocNotice::kReport));
}

SplineNode* NewSplineVector(int n) {
  return static_cast<SplineNode*>(calloc_or_end(n > 0 ? n : 1, sizeof(SplineNode),
                                                "Could not allocate memory in NewSplineVector().",
                                                AllocNotice::kReport));
}

double** newMatrix(int rows, int cols) {
  double** m = static_cast<double**>(calloc_or_end(rows > 0 ? rows : 1, sizeof(double*),
                                                   "Could not allocate memory in newMatrix().",
                                                   AllocNotice::kReport));
  double* block = static_cast<double*>(
      calloc_or_end((size_t)(rows > 0 ? rows : 1) * (cols > 0 ? cols : 1), sizeof(double),
                    "Could not allocate memory for matrix rows.", AllocNotice::kReport));
  // All rows point into one block, which keeps the matrix contiguous and lets freeMatrix release
  // it through m[0]. The row pointers must therefore not be reordered.
  for (int r = 0; r < rows; r++) m[r] = block + (size_t)r * cols;
  return m;
}

void freeMatrix(double** m) {
  if (!m) return;
  // The block has to go first, since its address is read from the pointer array.
  free(m[0]);
  free(m);
}

// --- the banded system ----------------------------------------------------

void spline_system_setup(SplineSystem* s, int n, const double* x, const double* w,
                         const double* y) {
  s->n = n;
  // Weights and data are borrowed, not copied: the caller's arrays must outlive the system, and
  // spline_system_free leaves them alone.
  s->w = w;
  s->y = y;
  s->h = NewVector(n);
  s->ih = NewVector(n);
  s->qdiag = NewVector(n);
  s->t = NewVector(n);
  s->qwq = newMatrix(3, n);
  s->qty = NewVector(n);
  s->u = NewVector(n);
  s->e = NewVector(n);
  s->fit = NewVector(n);
  s->band = newMatrix(6, n);
  for (int i = 0; i + 1 < n; i++) {
    s->h[i] = x[i + 1] - x[i];
    s->ih[i] = 1.0 / s->h[i];
  }
  // Column i of Q holds ih[i - 1], qdiag[i] and ih[i] in rows i - 1, i and i + 1. Columns exist
  // only for the interior points 1 to n - 2, which is why the interior loops use these bounds.
  for (int i = 1; i <= n - 2; i++) s->qdiag[i] = -(s->ih[i - 1] + s->ih[i]);
  for (int i = 1; i <= n - 2; i++) {
    // Only the diagonal of T is stored; its off-diagonal h / 3 is added in factor_band. Intervals
    // of 0.1 and 0.2 give 2 * 0.3 / 3 = 0.2.
    s->t[i] = 2.0 * (s->h[i - 1] + s->h[i]) / 3.0;
    // The change of slope at point i, 0 where three points lie on a line. Values 1, 3, 9 at unit
    // spacing give 6 - 2 = 4.
    s->qty[i] = (y[i + 1] - y[i]) * s->ih[i] - (y[i] - y[i - 1]) * s->ih[i - 1];
    // Row k of qwq holds the k-th superdiagonal of Q^T W Q. Columns two apart share a single data
    // point, hence the single product for k = 2, and columns farther apart share none.
    s->qwq[0][i] = w[i - 1] * s->ih[i - 1] * s->ih[i - 1] + w[i] * s->qdiag[i] * s->qdiag[i] +
                   w[i + 1] * s->ih[i] * s->ih[i];
    if (i + 1 <= n - 2)
      s->qwq[1][i] = w[i] * s->qdiag[i] * s->ih[i] + w[i + 1] * s->ih[i] * s->qdiag[i + 1];
    if (i + 2 <= n - 2) s->qwq[2][i] = w[i + 1] * s->ih[i] * s->ih[i + 1];
  }
}

void spline_system_free(SplineSystem* s) {
  free(s->h);
  free(s->ih);
  free(s->qdiag);
  free(s->t);
  freeMatrix(s->qwq);
  free(s->qty);
  free(s->u);
  free(s->e);
  free(s->fit);
  freeMatrix(s->band);
}

// B = L D L^T row by row; L has two subdiagonals, l1[i] = L[i][i-1] and
// l2[i] = L[i][i-2]. Returns 0 or -i for the first pivot D[i] <= 0.
static int factor_band(const SplineSystem* s, double lambda, double* l1, double* l2, double* D) {
  const int last = s->n - 2;
  // Row i needs the factors of rows i - 1 and i - 2, so the rows go upwards, and l2[i] must be
  // known before l1[i], and both before D[i].
  for (int i = 1; i <= last; i++) {
    l2[i] = i >= 3 ? lambda * s->qwq[2][i - 2] / D[i - 2] : 0.0;
    l1[i] = 0.0;
    if (i >= 2) {
      double b1 = lambda * s->qwq[1][i - 1] + s->h[i - 1] / 3.0;
      if (i >= 3) b1 -= l2[i] * D[i - 2] * l1[i - 1];
      l1[i] = b1 / D[i - 1];
    }
    D[i] = lambda * s->qwq[0][i] + s->t[i];
    if (i >= 2) D[i] -= l1[i] * l1[i] * D[i - 1];
    if (i >= 3) D[i] -= l2[i] * l2[i] * D[i - 2];
    // The negated test also stops on NaN. The negative code keeps a failure here distinct from the
    // positive j + 10 of inverse_band.
    if (!(D[i] > 0)) return -i;
  }
  return 0;
}

// Forward and back substitution for B u = Q^T y, natural ends u0 = u(n-1) = 0.
static void solve_band(SplineSystem* s, const double* l1, const double* l2, const double* D) {
  const int last = s->n - 2;
  double* u = s->u;
  u[0] = u[s->n - 1] = 0.0;
  // Solves with L, then D, then L^T. The last pass runs downwards because each u[i] needs the
  // finished values of the two rows after it.
  for (int i = 1; i <= last; i++) {
    u[i] = s->qty[i];
    if (i >= 2) u[i] -= l1[i] * u[i - 1];
    if (i >= 3) u[i] -= l2[i] * u[i - 2];
  }
  for (int i = 1; i <= last; i++) u[i] /= D[i];
  for (int i = last; i >= 1; i--) {
    if (i + 1 <= last) u[i] -= l1[i + 1] * u[i + 1];
    if (i + 2 <= last) u[i] -= l2[i + 2] * u[i + 2];
  }
}

// Band of B^-1 from the backward recurrence S = D^-1 L^-1 + (I - L^T) S:
// s0[j] = S[j][j], s1[j] = S[j][j+1], s2[j] = S[j][j+2]. Returns 0 or j + 10.
static int inverse_band(const SplineSystem* s, const double* l1, const double* l2, const double* D,
                        double* s0, double* s1, double* s2) {
  const int last = s->n - 2;
  // Runs from the last row up because row j is built from the entries of rows j + 1 and j + 2. The
  // full inverse is never formed: trace_term only asks for elements at most two off the diagonal.
  for (int j = last; j >= 1; j--) {
    if (!(D[j] > 0)) return j + 10;
    const bool has1 = j + 1 <= last, has2 = j + 2 <= last;
    const double a1 = has1 ? l1[j + 1] : 0.0;  // L[j+1][j]
    const double a2 = has2 ? l2[j + 2] : 0.0;  // L[j+2][j]
    const double s11 = has1 ? s0[j + 1] : 0.0;
    const double s12 = has2 ? s1[j + 1] : 0.0;
    const double s22 = has2 ? s0[j + 2] : 0.0;
    s2[j] = -a1 * s12 - a2 * s22;
    s1[j] = -a1 * s11 - a2 * s12;
    // Uses s1[j] and s2[j], so it has to come after them.
    s0[j] = 1.0 / D[j] - a1 * s1[j] - a2 * s2[j];
  }
  return 0;
}

// Element (j, l) of B^-1 within the band, j and l interior and |j - l| <= 2.
static double inverse_at(const double* s0, const double* s1, const double* s2, int j, int l) {
  // The inverse is symmetric, and its band is stored by the smaller index.
  const int lo = j < l ? j : l;
  switch (j > l ? j - l : l - j) {
    case 0:
      return s0[lo];
    case 1:
      return s1[lo];
    default:
      return s2[lo];
  }
}

// P = sum_i w_i (Q B^-1 Q^T)_ii; row i of Q touches columns i-1, i, i+1.
static double trace_term(const SplineSystem* s, const double* s0, const double* s1,
                         const double* s2) {
  const int n = s->n, last = n - 2;
  double P = 0.0;
  for (int i = 0; i < n; i++) {
    int col[3];
    double q[3];
    int k = 0;
    // The guards drop columns 0 and n - 1, which Q does not have. Row 0 touches only column 1, and
    // row 1 only columns 1 and 2.
    if (i - 1 >= 1) col[k] = i - 1, q[k++] = s->ih[i - 1];
    if (i >= 1 && i <= last) col[k] = i, q[k++] = s->qdiag[i];
    if (i + 1 <= last) col[k] = i + 1, q[k++] = s->ih[i];
    double sum = 0.0;
    for (int a = 0; a < k; a++)
      for (int b = 0; b < k; b++) sum += q[a] * q[b] * inverse_at(s0, s1, s2, col[a], col[b]);
    P += s->w[i] * sum;
  }
  return P;
}

// Only the sign of direction matters. Equal neighbours fail, and a direction of 0 fails for any
// two or more values.
int steps_follow(const double* v, int n, double direction) {
  for (int i = 0; i + 1 < n; i++)
    if (!((v[i + 1] - v[i]) * direction > 0)) return 0;
  return 1;
}

int strictly_monotone(const double* v, int n) {
  if (n < 2) return 1;
  // The ends give the direction: 5, 7, 6, 9 rises overall by 4, so the step from 7 to 6 fails.
  return steps_follow(v, n, v[n - 1] - v[0]);
}

// Fits at one lambda: factor, solve for u, form the fitted values, then get score and degrees of
// freedom from the band of the inverse. u, e and fit stay in the system until the next call, and
// build_nodes reads them from there.
int splcal(SplineSystem* s, double lambda, double* score, double* df, int* monotone) {
  const int n = s->n;
  double *l1 = s->band[0], *l2 = s->band[1], *D = s->band[2];
  int code = factor_band(s, lambda, l1, l2, D);
  if (code) return code;
  solve_band(s, l1, l2, D);
  const double* u = s->u;
  double sum_e2 = 0.0;
  for (int i = 0; i < n; i++) {
    double e = 0.0;
    // e is row i of Q u. The zeros solve_band puts at both ends of u let one formula serve the end
    // points too.
    if (i >= 1) e += u[i - 1] * s->ih[i - 1] - s->ih[i - 1] * u[i];
    if (i <= n - 2) e += u[i + 1] * s->ih[i] - s->ih[i] * u[i];
    s->e[i] = e;
    s->fit[i] = s->y[i] - lambda * s->w[i] * e;
    // Sums e without the factor lambda of the residuals; P lacks it as well, so the score needs no
    // division by lambda and can be formed at lambda 0, where fit equals y and df equals n.
    sum_e2 += e * e;
  }
  // The direction is the data's: a near-straight fit of falling data can
  // rise, and must then not count as monotone.
  *monotone = steps_follow(s->fit, n, s->y[n - 1] - s->y[0]);
  code = inverse_band(s, l1, l2, D, s->band[3], s->band[4], s->band[5]);
  if (code) return code;
  const double P = trace_term(s, s->band[3], s->band[4], s->band[5]);
  *score = (sum_e2 / n) / ((P / n) * (P / n));
  *df = n - lambda * P;
  return 0;
}

// --- search for the smoothing parameter -----------------------------------

namespace {
// One trial of the search: its coordinate, the lambda that maps to, and what the fit there gave.
struct SearchPoint {
  double s, lambda, crit, df;
  int monotone;
};
}  // namespace

// One fit at search coordinate sc, judged by the criterion.
static int evaluate(SplineSystem* sys, double ratio, LambdaCriterion criterion, double target,
                    double sc, SearchPoint* p) {
  double score;
  p->s = sc;
  // The coordinate is logarithmic: lambda = ratio * 16^(6 sc - 2). At 1/3 lambda equals ratio, at
  // 0.75 it is ratio * 16^2.5 = 1024 * ratio.
  p->lambda = ratio * exp((6.0 * sc - 2.0) * kLn16);
  int code = splcal(sys, p->lambda, &score, &p->df, &p->monotone);
  p->crit =
      criterion == LambdaCriterion::cross_validation ? score : (target - p->df) * (target - p->df);
  return code;
}

// Minimizes the criterion over the search coordinate. On entry df holds the target, used only by
// the target criterion, and lambda the starting value, 0 or less for the default start; both are
// overwritten on success. An error from any trial fit ends the search and leaves the outputs
// unset.
int fmm(SplineSystem* sys, double* crit, double* df, double* lambda, LambdaCriterion criterion,
        int* monotone) {
  const double kGold = 0.382;
  const double kEps = 1.0536712127723509e-8, kTolThird = 0.0003333333333333333;
  double sum_t = 0.0, sum_q = 0.0;
  for (int i = 1; i <= sys->n - 2; i++) sum_t += sys->t[i], sum_q += sys->qwq[0][i];
  // Relates the size of T to that of Q^T W Q, so the same range of coordinates suits any unit of x
  // and scale of the weights.
  const double ratio = 0.5 * sum_t / sum_q;
  const double target = *df;

  // Inverts the mapping in evaluate, so a given lambda is the first one tried.
  double x = *lambda <= 0 ? 0.75 : (log(*lambda / ratio) / kLn16 + 2.0) / 6.0;
  SearchPoint last, best_mono{};
  bool have_mono = false;
  auto remember = [&](const SearchPoint& p) {
    if (p.monotone && (!have_mono || p.crit <= best_mono.crit)) best_mono = p, have_mono = true;
  };
  int code = evaluate(sys, ratio, criterion, target, x, &last);
  if (code) return code;
  remember(last);

  double a = 1e-10, b = 3.0;
  // x is the best point so far, w the second best and v the earlier w; their criterion values are
  // fx, fw and fv. The minimum is kept between a and b.
  double v = x, w = x, fx = last.crit, fv = fx, fw = fx;
  double d = 0.0, e = 0.0;
  for (;;) {
    const double xm = 0.5 * (a + b);
    const double tol1 = kEps * fabs(x) + kTolThird, tol2 = 2.0 * tol1;
    // True once the farther end of the bracket is within tol2 of x.
    if (fabs(x - xm) <= tol2 - 0.5 * (b - a)) break;
    bool golden = true;
    // Tries the minimum of the parabola through x, w and v. The step is taken only if it is
    // shorter than half the step before last, held in r, and lands inside the bracket; otherwise
    // golden stays set.
    if (fabs(e) > tol1) {
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0) p = -p;
      q = fabs(q);
      r = e;
      e = d;
      if (fabs(p) < fabs(0.5 * q * r) && p > q * (a - x) && p < q * (b - x)) {
        d = p / q;
        const double u = x + d;
        // Keeps the trial from landing almost on an end of the bracket.
        if (u - a < tol2 || b - u < tol2) d = xm >= x ? tol1 : -tol1;
        golden = false;
      }
    }
    if (golden) {
      // Steps into the larger part of the bracket. From x = 0.75 between about 0 and 3, e is 2.25
      // and the step 0.382 * 2.25, about 0.86.
      e = x >= xm ? a - x : b - x;
      d = kGold * e;
    }
    // Never moves less than tol1, since a closer trial would tell nothing new about the criterion.
    const double u = x + (fabs(d) >= tol1 ? d : (d >= 0 ? tol1 : -tol1));
    code = evaluate(sys, ratio, criterion, target, u, &last);
    if (code) return code;
    remember(last);
    const double fu = last.crit;
    if (fu <= fx) {
      if (u >= x)
        a = x;
      else
        b = x;
      // The order matters: v takes the old w before w takes the old x.
      v = w, fv = fw;
      w = x, fw = fx;
      x = u, fx = fu;
    } else {
      if (u < x)
        a = u;
      else
        b = u;
      if (fu <= fw || w == x) {
        v = w, fv = fw;
        w = u, fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u, fv = fu;
      }
    }
  }
  // The result is the last trial's fit. If that is not monotone, the monotone trial with the
  // lowest criterion is fitted again, because build_nodes reads the system's arrays and these must
  // belong to the returned lambda.
  if (!last.monotone && have_mono) {
    code = evaluate(sys, ratio, criterion, target, best_mono.s, &last);
    if (code) return code;
  }
  *crit = last.crit;
  *df = last.df;
  *lambda = last.lambda;
  *monotone = last.monotone;
  return 0;
}

// --- the whole call -------------------------------------------------------

// 0, or the code of the violation found last in a scan of the points.
static int check_points(int n, const double* x, const double* w) {
  int code = 0;
  // Later violations overwrite earlier ones, and at the same point the order of x wins over the
  // weight.
  for (int i = 0; i < n; i++) {
    if (!(w[i] > 0)) code = kSplineWeightNotPositive;
    if (i > 0 && !(x[i] > x[i - 1])) code = kSplineXNotIncreasing;
  }
  return code;
}

static void build_nodes(const SplineSystem* s, const double* x, const double* y, double lambda,
                        SplineNode* node) {
  // lambda must be that of the last splcal call, since e and u come from it. Node i describes a +
  // b t + c t^2 + d t^3 with t measured from its x; a is the fitted value, while y keeps the given
  // one.
  const int n = s->n;
  for (int i = 0; i < n; i++) {
    node[i].x = x[i];
    node[i].y = y[i];
    node[i].a = y[i] - lambda * s->w[i] * s->e[i];
    node[i].c = (i == 0 || i == n - 1) ? 0.0 : s->u[i];
  }
  // Needs c of the next node, hence a second loop. An interval of 2 with c going from 0 to 3 gives
  // d = 3 / 6 = 0.5.
  for (int i = 0; i < n; i++)
    node[i].d = i <= n - 2 ? (node[i + 1].c - node[i].c) / (3.0 * s->h[i]) : 0.0;
  node[0].b = (node[1].a - node[0].a) / s->h[0] - s->h[0] * node[1].c / 3.0;
  // Carries the slope across each interval, which keeps the first derivative continuous. The last
  // node gets a slope too, the tangent at that end.
  for (int i = 1; i < n; i++) node[i].b = node[i - 1].b + s->h[i - 1] * (node[i - 1].c + node[i].c);
}

int find_smooth_spline(int n, const double* x, const double* w, const double* y, SplineNode* result,
                       double* df, int* monotone, SplineMode mode) {
  if (n < 5) return kSplineTooFewPoints;
  // Checked before anything is allocated, so these early returns have nothing to free; increasing
  // x also keeps the interval lengths from being zero.
  int code = check_points(n, x, w);
  if (code) return code;
  SplineSystem s;
  spline_system_setup(&s, n, x, w, y);
  double lambda = 0.0, crit = 0.0;
  if (mode == SplineMode::interpolating) {
    code = splcal(&s, lambda, &crit, df, monotone);
  } else {
    code = fmm(&s, &crit, df, &lambda, LambdaCriterion::cross_validation, monotone);
    if (!code && *df > n) {
      *df = n;
      // Starts from the lambda the first search returned and now minimizes the squared distance of
      // df from n.
      code = fmm(&s, &crit, df, &lambda, LambdaCriterion::target_df, monotone);
    }
  }
  // The nodes are written only on success; the system is released either way.
  if (!code) build_nodes(&s, x, y, lambda, result);
  spline_system_free(&s);
  return code;
}
