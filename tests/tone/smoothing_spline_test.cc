// Tests of the smoothing spline solver: one banded fit against a dense
// reference built from a different identity, the interpolating mode, the
// input codes, Brent's search for the smoothing parameter and the cost of
// a large fit.
#include "tone/smoothing_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Matrix = std::vector<std::vector<double>>;

// Inverse of a small dense matrix by Gauss-Jordan with partial pivoting.
Matrix inverse(Matrix a) {
  const size_t n = a.size();
  Matrix inv(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; i++) inv[i][i] = 1;
  for (size_t j = 0; j < n; j++) {
    size_t p = j;
    for (size_t i = j + 1; i < n; i++)
      if (fabs(a[i][j]) > fabs(a[p][j])) p = i;
    std::swap(a[j], a[p]);
    std::swap(inv[j], inv[p]);
    const double pivot = a[j][j];
    for (size_t k = 0; k < n; k++) a[j][k] /= pivot, inv[j][k] /= pivot;
    for (size_t i = 0; i < n; i++) {
      if (i == j) continue;
      const double f = a[i][j];
      for (size_t k = 0; k < n; k++) a[i][k] -= f * a[j][k], inv[i][k] -= f * inv[j][k];
    }
  }
  return inv;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix c(a.size(), std::vector<double>(b[0].size(), 0.0));
  for (size_t i = 0; i < a.size(); i++)
    for (size_t k = 0; k < b.size(); k++)
      for (size_t j = 0; j < b[0].size(); j++) c[i][j] += a[i][k] * b[k][j];
  return c;
}

struct Reference {
  std::vector<double> fit, c;
  double df, score;
};

// The smoothing matrix in the form A = (I + lambda W Q T^-1 Q^T)^-1, which
// equals the banded solver's I - lambda W Q B^-1 Q^T by the Woodbury
// identity, so the two share no intermediate step.
Reference dense_reference(const std::vector<double>& x, const std::vector<double>& w,
                          const std::vector<double>& y, double lambda) {
  const size_t n = x.size(), m = n - 2;
  Matrix T(m, std::vector<double>(m, 0.0)), Q(n, std::vector<double>(m, 0.0));
  for (size_t j = 0; j < m; j++) {
    const double h0 = x[j + 1] - x[j], h1 = x[j + 2] - x[j + 1];
    T[j][j] = 2 * (h0 + h1) / 3;
    if (j + 1 < m) T[j][j + 1] = T[j + 1][j] = h1 / 3;
    Q[j][j] = 1 / h0;
    Q[j + 1][j] = -1 / h0 - 1 / h1;
    Q[j + 2][j] = 1 / h1;
  }
  Matrix Qt(m, std::vector<double>(n));
  for (size_t i = 0; i < n; i++)
    for (size_t j = 0; j < m; j++) Qt[j][i] = Q[i][j];
  const Matrix TinvQt = multiply(inverse(T), Qt);
  Matrix M = multiply(Q, TinvQt);
  for (size_t i = 0; i < n; i++)
    for (size_t k = 0; k < n; k++) M[i][k] = (i == k) + lambda * w[i] * M[i][k];
  const Matrix A = inverse(M);
  Reference ref;
  ref.fit.assign(n, 0.0);
  ref.df = 0;
  for (size_t i = 0; i < n; i++) {
    for (size_t k = 0; k < n; k++) ref.fit[i] += A[i][k] * y[k];
    ref.df += A[i][i];
  }
  double sum_e2 = 0;
  for (size_t i = 0; i < n; i++) {
    const double e = (y[i] - ref.fit[i]) / (lambda * w[i]);
    sum_e2 += e * e;
  }
  const double P = (n - ref.df) / lambda;
  ref.score = (sum_e2 / n) / ((P / n) * (P / n));
  ref.c.assign(n, 0.0);  // natural ends
  for (size_t j = 0; j < m; j++)
    for (size_t k = 0; k < n; k++) ref.c[j + 1] += TinvQt[j][k] * ref.fit[k];
  return ref;
}

struct Data {
  std::vector<double> x, w, y;
};

// A noisy tone-curve-like sample on uneven abscissae; a wiggle of 30 makes
// the underlying curve turn back.
Data noisy_curve(int n, unsigned seed, double noise, double wiggle = 30) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3), err(-noise, noise);
  Data d;
  for (int i = 0; i < n; i++) {
    const double x = (i + 0.5 + jitter(gen)) / n;
    d.x.push_back(x);
    d.w.push_back(1.0 + 0.5 * (i % 3));
    d.y.push_back(255 * pow(x, 0.45) + wiggle * sin(9 * x) + err(gen));
  }
  return d;
}

double value(const SplineNode& s, double t) { return s.a + t * (s.b + t * (s.c + t * s.d)); }

// Value, slope and curvature agree on both sides of every interior node.
void expect_continuous(const std::vector<SplineNode>& node, double tol) {
  for (size_t i = 0; i + 1 < node.size(); i++) {
    const SplineNode& s = node[i];
    const double t = node[i + 1].x - s.x;
    const double scale = 1 + fabs(node[i + 1].a) + fabs(node[i + 1].b) + fabs(node[i + 1].c);
    EXPECT_NEAR(value(s, t), node[i + 1].a, tol * scale) << i;
    EXPECT_NEAR(s.b + t * (2 * s.c + 3 * t * s.d), node[i + 1].b, tol * scale) << i;
    EXPECT_NEAR(s.c + 3 * s.d * t, node[i + 1].c, tol * scale) << i;
  }
  EXPECT_EQ(node.back().c, 0);
  EXPECT_EQ(node.back().d, 0);
  EXPECT_EQ(node.front().c, 0);
}

}  // namespace

TEST(Splcal, MatchesDenseReference) {
  const Data d = noisy_curve(14, 7, 6.0);
  SplineSystem s;
  spline_system_setup(&s, 14, d.x.data(), d.w.data(), d.y.data());
  for (double lambda : {1e-6, 1e-4, 1e-2, 1.0}) {
    SCOPED_TRACE(lambda);
    double score, df;
    int monotone;
    ASSERT_EQ(splcal(&s, lambda, &score, &df, &monotone), 0);
    const Reference ref = dense_reference(d.x, d.w, d.y, lambda);
    EXPECT_GT(df, 2.05);
    EXPECT_LT(df, 13.95);
    EXPECT_NEAR(df, ref.df, 1e-9 * ref.df);
    EXPECT_NEAR(score, ref.score, 1e-9 * ref.score);
    for (int i = 0; i < 14; i++) {
      EXPECT_NEAR(s.fit[i], ref.fit[i], 1e-9 * fabs(ref.fit[i])) << i;
      // The reference forms c from second differences of the fit, which
      // cost it two more digits.
      EXPECT_NEAR(s.u[i], ref.c[i], 1e-7 * (1 + fabs(ref.c[i]))) << i;
    }
  }
  spline_system_free(&s);
}

TEST(FindSmoothSpline, InputCodes) {
  struct Case {
    int n;
    std::vector<double> x, w;
    int want;
  };
  const std::vector<double> ones(6, 1.0);
  const Case cases[] = {
      {4, {0, 1, 2, 3}, {1, 1, 1, 1}, kSplineTooFewPoints},
      {5, {0, 1, 1, 3, 4}, ones, kSplineXNotIncreasing},
      {5, {0, 1, 2, 3, 4}, {1, 1, 0, 1, 1}, kSplineWeightNotPositive},
      {5, {0, 1, 2, 3, 4}, {1, 1, 1, 1, -2}, kSplineWeightNotPositive},
      // Both faults: the one met later in the scan decides.
      {6, {0, 1, 2, 2, 4, 5}, {1, 0, 1, 1, 1, 1}, kSplineXNotIncreasing},
      {6, {0, 0, 2, 3, 4, 5}, {1, 1, 1, 1, 0, 1}, kSplineWeightNotPositive},
      // At one point the weight is checked before the order.
      {5, {0, 1, 1, 3, 4}, {1, 1, 0, 1, 1}, kSplineXNotIncreasing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "want " << c.want << " n " << c.n);
    std::vector<double> y(c.n, 2.0);
    std::vector<SplineNode> node(c.n, SplineNode{9, 9, 9, 9, 9, 9});
    double df = -7;
    int monotone = -7;
    for (SplineMode mode : {SplineMode::interpolating, SplineMode::smoothing})
      EXPECT_EQ(find_smooth_spline(c.n, c.x.data(), c.w.data(), y.data(), node.data(), &df,
                                   &monotone, mode),
                c.want);
    EXPECT_EQ(df, -7);
    EXPECT_EQ(monotone, -7);
    EXPECT_EQ(node[0].a, 9);
  }
}

TEST(FindSmoothSpline, InterpolatingModeReproducesTheData) {
  const Data d = noisy_curve(9, 3, 10.0);
  std::vector<SplineNode> node(9);
  double df;
  int monotone;
  ASSERT_EQ(find_smooth_spline(9, d.x.data(), d.w.data(), d.y.data(), node.data(), &df, &monotone,
                               SplineMode::interpolating),
            0);
  EXPECT_DOUBLE_EQ(df, 9);
  for (int i = 0; i < 9; i++) {
    EXPECT_EQ(node[i].x, d.x[i]);
    EXPECT_EQ(node[i].y, d.y[i]);
    EXPECT_EQ(node[i].a, d.y[i]);
  }
  expect_continuous(node, 1e-9);
}

TEST(FindSmoothSpline, StraightLineStaysStraight) {
  const std::vector<double> x = {0.1, 0.25, 0.3, 0.6, 0.95}, w(5, 2.0);
  std::vector<double> y;
  for (double v : x) y.push_back(3 - 40 * v);
  for (SplineMode mode : {SplineMode::interpolating, SplineMode::smoothing}) {
    SCOPED_TRACE(static_cast<int>(mode));
    std::vector<SplineNode> node(5);
    double df;
    int monotone;
    ASSERT_EQ(
        find_smooth_spline(5, x.data(), w.data(), y.data(), node.data(), &df, &monotone, mode), 0);
    if (mode == SplineMode::interpolating) {
      EXPECT_DOUBLE_EQ(df, 5);
    }
    EXPECT_EQ(monotone, 1);
    for (const SplineNode& s : node) {
      EXPECT_NEAR(s.c, 0, 1e-9);
      EXPECT_NEAR(s.d, 0, 1e-9);
      EXPECT_NEAR(s.b, -40, 1e-9);
      EXPECT_NEAR(s.a, 3 - 40 * s.x, 1e-9);
    }
  }
}

// The flag follows the direction of the data, not of the fit: these data
// fall from first to last point, but their near-straight fit at a large
// smoothing parameter rises, so it is no monotone fit of them. The same
// points with the last raised so that the data rise give a monotone fit.
TEST(Splcal, MonotoneInTheDirectionOfTheData) {
  const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, w(10, 1.0);
  struct Case {
    double last;
    int want;
  };
  for (const Case& c : {Case{40, 0}, Case{130, 1}}) {
    SCOPED_TRACE(c.last);
    const std::vector<double> y = {50, 10, 20, 30, 40, 50, 60, 70, 80, c.last};
    SplineSystem s;
    spline_system_setup(&s, 10, x.data(), w.data(), y.data());
    double score, df;
    int monotone;
    ASSERT_EQ(splcal(&s, 1e8, &score, &df, &monotone), 0);
    EXPECT_TRUE(steps_follow(s.fit, 10, 1.0)) << "the fit must rise";
    EXPECT_EQ(monotone, c.want);
    spline_system_free(&s);
  }
}

TEST(Fmm, FindsTheScoreMinimumAndATargetDf) {
  const Data d = noisy_curve(20, 11, 8.0, 0.0);
  SplineSystem s;
  spline_system_setup(&s, 20, d.x.data(), d.w.data(), d.y.data());
  // The score on a fine logarithmic grid of lambda.
  double grid_best = HUGE_VAL, grid_lambda = 0;
  for (int k = 0; k <= 4000; k++) {
    const double lambda = pow(10.0, -12 + 12.0 * k / 4000);
    double score, df;
    int monotone;
    ASSERT_EQ(splcal(&s, lambda, &score, &df, &monotone), 0);
    if (score < grid_best) grid_best = score, grid_lambda = lambda;
  }
  double crit, df, lambda = 0;
  int monotone;
  ASSERT_EQ(fmm(&s, &crit, &df, &lambda, LambdaCriterion::cross_validation, &monotone), 0);
  ASSERT_EQ(monotone, 1);  // no monotone-fit substitution in this data
  EXPECT_LE(crit, grid_best * (1 + 1e-4));
  EXPECT_NEAR(log10(lambda), log10(grid_lambda), 0.02);

  double target_df = 6.5, found = lambda;
  ASSERT_EQ(fmm(&s, &crit, &target_df, &found, LambdaCriterion::target_df, &monotone), 0);
  EXPECT_NEAR(target_df, 6.5, 1e-2);
  EXPECT_NEAR(crit, (6.5 - target_df) * (6.5 - target_df), 1e-15);
  spline_system_free(&s);
}

TEST(FindSmoothSpline, PrefersTheBestMonotoneFit) {
  // A rising table with a dip: the unconstrained score minimum keeps the dip
  // (not monotone); the search ends on a monotone fit instead.
  const std::vector<double> x = {0.05, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65, 0.75, 0.85, 0.95};
  const std::vector<double> y = {10, 30, 55, 90, 70, 60, 150, 175, 210, 240};
  const std::vector<double> w(10, 9.0);
  SplineSystem s;
  spline_system_setup(&s, 10, x.data(), w.data(), y.data());
  double crit, df, lambda = 0;
  int monotone;
  ASSERT_EQ(fmm(&s, &crit, &df, &lambda, LambdaCriterion::cross_validation, &monotone), 0);
  double score, dfl;
  int free_monotone = 1;
  double best = HUGE_VAL;
  for (int k = 0; k <= 3000; k++) {  // the overall minimum over the search range
    const double l = pow(10.0, -10 + 14.0 * k / 3000);
    int mono;
    splcal(&s, l, &score, &dfl, &mono);
    if (score < best) best = score, free_monotone = mono;
  }
  spline_system_free(&s);
  ASSERT_EQ(free_monotone, 0) << "the data must put the score minimum on a non-monotone fit";
  EXPECT_EQ(monotone, 1);
  EXPECT_GT(crit, best);

  std::vector<SplineNode> node(10);
  ASSERT_EQ(find_smooth_spline(10, x.data(), w.data(), y.data(), node.data(), &df, &monotone,
                               SplineMode::smoothing),
            0);
  EXPECT_EQ(monotone, 1);
  for (int i = 0; i < 9; i++) EXPECT_GT(node[i + 1].a, node[i].a) << i;
  expect_continuous(node, 1e-9);
}

// Every fit is linear in n: ten thousand points are smoothed in a search of
// a few dozen fits (a dense solver would need 10^12 operations per fit).
TEST(FindSmoothSpline, LargeTableIsSmoothedContinuously) {
  const int n = 10000;
  const Data d = noisy_curve(n, 5, 4.0);
  std::vector<SplineNode> node(n);
  double df;
  int monotone;
  ASSERT_EQ(find_smooth_spline(n, d.x.data(), d.w.data(), d.y.data(), node.data(), &df, &monotone,
                               SplineMode::smoothing),
            0);
  EXPECT_GT(df, 2);
  EXPECT_LT(df, n);
  expect_continuous(node, 1e-7);
}
