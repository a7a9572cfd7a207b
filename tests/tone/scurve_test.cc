// Tests of the S-curve fit: the 4 x 4 LU solve, the starting values, the
// Levenberg-Marquardt minimizer, recovery of a known logistic, the inverse
// and the degenerate density tables.
#include "tone/scurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "tone/tone_types.h"

namespace {

struct Point {
  double reflectance, gray, sd;
};

// A run state whose patch table holds the given density points (in the given
// order, not sorted), plus one sine patch that the fit must ignore.
class ScurveTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_run_state(); }
  void TearDown() override {
    free(rs.sort_reflectance);
    reset_run_state();
  }
  void set_points(const std::vector<Point>& points) {
    patches_.assign(points.size() + 1, TargetPatch{});
    for (size_t i = 0; i < points.size(); i++) {
      TargetPatch& p = patches_[i + 1];
      p.kind = 1;
      p.avg_reflectance = points[i].reflectance;
      p.avg_gray = points[i].gray;
      p.stat_sd = points[i].sd;
    }
    rs.g_test_pattern = patches_.data();
    rs.g_number_of_patches = patches_.size();
    rs.number_unique_density_patches = points.size();
  }
  std::vector<TargetPatch> patches_;
};

double logistic(const double p[4], double r) { return p[3] + p[0] / (1 + exp(-(p[2] * r + p[1]))); }

const std::vector<Point> kFivePoints = {
    {0.05, 20, 1}, {0.2, 60, 1}, {0.4, 120, 1}, {0.6, 180, 1}, {0.9, 230, 1}};

}  // namespace

TEST(LuSolve, ScaledPivotingSolvesSystemsNeedingRowExchanges) {
  struct Case {
    double a[4][4];
    int perm[4];
  };
  // The second matrix: unscaled pivoting would take row 0 (3 > 2) first,
  // scaled by the row maxima row 1 wins.
  const Case cases[] = {
      {{{1, 5, 0, 1}, {4, 1, 2, 0}, {2, 6, 5, 1}, {1, 3, 2, 6}}, {1, 0, 2, 3}},
      {{{3, 1000, 0, 0}, {2, 1, 1, 0}, {0, 1, 5, 1}, {0, 0, 1, 4}}, {1, 0, 2, 3}},
  };
  const double want[4] = {1.5, -2, 0.25, 3};
  for (const Case& c : cases) {
    double a[4][4], b[4], scale[4];
    int perm[4];
    double* rows[4] = {a[0], a[1], a[2], a[3]};
    for (int i = 0; i < 4; i++) {
      b[i] = 0;
      for (int j = 0; j < 4; j++) a[i][j] = c.a[i][j], b[i] += c.a[i][j] * want[j];
    }
    ASSERT_EQ(lu_decomp(rows, 4, perm, scale), 1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(perm[i], c.perm[i]) << i;
    lu_solve(rows, b, 4, perm);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(b[i], want[i], 1e-12) << i;
  }
}

TEST(LuSolve, SingularMatricesAreReported) {
  const double zero_row[4][4] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {1, 0, 0, 1}, {2, 1, 0, 0}};
  const double dependent[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {1, 0, 0, 1}, {2, 1, 0, 0}};
  for (const auto& m : {zero_row, dependent}) {
    double a[4][4], scale[4];
    int perm[4];
    double* rows[4] = {a[0], a[1], a[2], a[3]};
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) a[i][j] = m[i][j];
    EXPECT_EQ(lu_decomp(rows, 4, perm, scale), 0);
  }
}

TEST(ScurveStart, FivePointExample) {
  double x[5], y[5], p[4];
  for (int i = 0; i < 5; i++) x[i] = kFivePoints[i].reflectance, y[i] = kFivePoints[i].gray;
  ASSERT_EQ(scurve_starting_values(5, x, y, p), 0);
  // g10 = 41, g50 = 125, g90 = 209 fall in the intervals 0, 2 and 3.
  const double r10 = 0.05 + 21.0 / 40 * 0.15, r50 = 0.4 + 5.0 / 60 * 0.2,
               r90 = 0.6 + 29.0 / 50 * 0.3;
  EXPECT_NEAR(p[2], log(81.0) / (r90 - r10), 1e-12);
  EXPECT_NEAR(-p[1] / p[2], r50, 1e-12);
  // The line through the first two points meets reflectance 0 at 20 - 40/3;
  // the dark asymptote lies below it by R / (exp(m r50) + 1).
  EXPECT_NEAR(p[3], 20 - 40.0 / 3 - 210 / (exp(p[2] * r50) + 1), 1e-9);
  EXPECT_NEAR(logistic(p, 1.0), 230, 1e-9);
}

TEST(ScurveStart, UndefinedCasesAreRejectedOrFallBack) {
  double p[4];
  const double one_x[1] = {0.5}, one_y[1] = {100};
  EXPECT_EQ(scurve_starting_values(1, one_x, one_y, p), 1);
  const double same_x[3] = {0.3, 0.3, 0.3}, rising_y[3] = {100, 110, 120};
  EXPECT_EQ(scurve_starting_values(3, same_x, rising_y, p), 2);
  const double spread_x[3] = {0.1, 0.3, 0.5}, flat_y[3] = {100, 100, 100};
  EXPECT_EQ(scurve_starting_values(3, spread_x, flat_y, p), 3);
  // Falling grays with an equal first pair leave no interpolation interval:
  // the rise is spread over the measured reflectance range instead.
  const double x[5] = {0.1, 0.3, 0.5, 0.7, 0.9}, y[5] = {200, 200, 150, 100, 50};
  ASSERT_EQ(scurve_starting_values(5, x, y, p), 0);
  EXPECT_NEAR(p[2], log(81.0) / 0.8, 1e-12);
  EXPECT_NEAR(-p[1] / p[2], 0.5, 1e-12);
  for (double v : p) EXPECT_TRUE(std::isfinite(v));
}

TEST(Levmarq, StationaryOrSingularStarts) {
  // k = 1, c = m = 0: every point sees gray a + 1/2; residuals (1, -2, 1) at
  // x = (-1, 0, 1) make the gradient exactly 0, so no step ever lowers
  // chi-square and lambda grows until the damped matrix overflows. The fit
  // must stand at chi-square 6, not fail.
  const double x[3] = {-1, 0, 1}, sig[3] = {1, 1, 1};
  const double y[3] = {11.5, 8.5, 11.5};
  double p[4] = {1, 0, 0, 10};
  EXPECT_DOUBLE_EQ(levmarq(3, x, y, sig, p), 6.0);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[3], 10);
  // k = 0 leaves c and m without influence: the normal matrix is singular.
  double flat[4] = {0, 0, 0, 10};
  EXPECT_EQ(levmarq(3, x, y, sig, flat), HUGE_VAL);
}

TEST_F(ScurveTest, RecoversKnownLogistic) {
  const double truth[4] = {200, -5, 10, 20};  // k, c, m, a
  std::vector<Point> points;
  for (int i = 0; i < 12; i++) {
    const double r = 0.03 + 0.08 * i;
    points.push_back({r, logistic(truth, r), 0.5 + 0.1 * i});
  }
  set_points(points);
  const double chisq = scurve_fit();
  EXPECT_LT(chisq, 1e-3);
  EXPECT_NEAR(rs.g_k, truth[0], 1e-2);
  EXPECT_NEAR(rs.g_c, truth[1], 1e-3);
  EXPECT_NEAR(rs.g_m, truth[2], 1e-3);
  EXPECT_NEAR(rs.g_a, truth[3], 1e-2);
  for (size_t i = 1; i < patches_.size(); i++)
    EXPECT_NEAR(patches_[i].scurve_gray, patches_[i].avg_gray, 1e-2);
  EXPECT_EQ(patches_[0].scurve_gray, 0);  // not a density point
}

TEST_F(ScurveTest, FivePointExampleFitsAndInverts) {
  // Unsorted input: the table is sorted by reflectance before fitting.
  set_points({kFivePoints[3], kFivePoints[0], kFivePoints[4], kFivePoints[1], kFivePoints[2]});
  const double chisq = scurve_fit();
  ASSERT_TRUE(std::isfinite(chisq));
  for (int i = 0; i < 4; i++)
    EXPECT_LE(rs.sort_reflectance[i].reflectance, rs.sort_reflectance[i + 1].reflectance);
  double sum = 0;
  for (size_t i = 1; i < patches_.size(); i++) {
    const double d = patches_[i].scurve_gray - patches_[i].avg_gray;
    sum += d * d;
  }
  EXPECT_NEAR(sum, chisq, 1e-9 * chisq);  // unit weights: chi-square is the residual sum
  EXPECT_LT(chisq, 100);
  for (double r : {0.1, 0.3, 0.5, 0.7, 0.9}) {
    const double p[4] = {rs.g_k, rs.g_c, rs.g_m, rs.g_a};
    EXPECT_NEAR(compute_scurve_grey_to_reflectance(logistic(p, r)), r, 1e-9);
  }
}

TEST_F(ScurveTest, ZeroSpreadsTakeATenthOfTheSmallestOrEqualWeights) {
  // With all spreads 0 every point weighs the same: the fit is the one with
  // all spreads 1, not its starting values.
  std::vector<Point> points = kFivePoints;
  for (Point& p : points) p.sd = 0;
  set_points(points);
  const double chisq = scurve_fit();
  const double fit[4] = {rs.g_k, rs.g_c, rs.g_m, rs.g_a};
  set_points(kFivePoints);
  EXPECT_EQ(chisq, scurve_fit());
  EXPECT_EQ(fit[0], rs.g_k);
  EXPECT_EQ(fit[1], rs.g_c);
  EXPECT_EQ(fit[2], rs.g_m);
  EXPECT_EQ(fit[3], rs.g_a);
  double x[5], y[5], p[4];
  for (int i = 0; i < 5; i++) x[i] = kFivePoints[i].reflectance, y[i] = kFivePoints[i].gray;
  scurve_starting_values(5, x, y, p);
  EXPECT_NE(rs.g_k, p[0]) << "the fit has moved from its starting values";

  // One zero among spreads of 1 counts as 0.1: the fit bends towards it.
  points = kFivePoints;
  points[2].sd = 0;
  set_points(points);
  scurve_fit();
  const double tight = fabs(patches_[3].scurve_gray - 120);
  points[2].sd = 1;
  set_points(points);
  scurve_fit();
  EXPECT_LT(tight, fabs(patches_[3].scurve_gray - 120));
}

TEST_F(ScurveTest, DegenerateTablesFailCleanly) {
  struct Case {
    std::vector<Point> points;
    const char* reason;
  };
  const Case cases[] = {
      {{{0.5, 100, 1}}, "needs at least 2 density points"},
      {{{0.4, 90, 1}, {0.4, 120, 1}, {0.4, 150, 1}}, "same reflectance"},
      {{{0.1, 90, 1}, {0.4, 90, 1}, {0.8, 90, 1}, {0.9, 90, 1}}, "same gray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points.size());
    set_points(c.points);
    rs.g_a = 1, rs.g_c = 2, rs.g_k = 3, rs.g_m = 4;
    testing::internal::CaptureStdout();
    EXPECT_EQ(scurve_fit(), HUGE_VAL);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR:  S-curve Fit failed.  Program unable to continue."
                       "Please select a different curve fit option"),
              std::string::npos)
        << out;
    EXPECT_EQ(rs.g_a, 1);
    EXPECT_EQ(rs.g_m, 4);
  }
}

TEST_F(ScurveTest, InverseLimits) {
  rs.g_a = 20, rs.g_k = 200, rs.g_c = -5, rs.g_m = 10;
  struct Case {
    double gray, want;
  };
  for (const Case& c : {Case{19, 0}, Case{20, 0}, Case{120, 0.5}, Case{220, 1}, Case{300, 1},
                        Case{20.001, 0}, Case{219.999, 1}}) {
    SCOPED_TRACE(c.gray);
    EXPECT_NEAR(compute_scurve_grey_to_reflectance(c.gray), c.want, 1e-12);
  }
  // Parameters that were never fitted give a defined reflectance, not NaN.
  rs.g_a = 0, rs.g_k = 300, rs.g_c = 0, rs.g_m = 0;
  EXPECT_EQ(compute_scurve_grey_to_reflectance(150), 0);
  rs.g_k = 0;
  EXPECT_EQ(compute_scurve_grey_to_reflectance(150), 1);
}
