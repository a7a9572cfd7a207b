// Tests of the spline tone curves: the flier and sign-change rules, the
// curve proposal of the smoothing stage, the inverse spline with its
// monotone repair, and the degenerate density tables.
#include "tone/spline_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "support/program_end.h"
#include "tone/scurve.h"
#include "tone/smoothing_spline.h"

namespace {

struct Point {
  double reflectance, gray, sd;
};

// Gray of a gamma 2.2 device: 20 at black, 235 at white.
double gamma_gray(double r) { return 20 + 215 * pow(r, 1 / 2.2); }

// Seeded noise from mt19937's raw output alone, whose sequence the standard
// fixes; the standard distributions may draw differently in each library.
double uniform_noise(std::mt19937& gen, double half_width) {
  // The 32-bit draw divided by 2^32 lies in [0, 1), so the result lies in [-half_width,
  // half_width); a draw of 2^31 gives 0. The factor 2.0 comes first, which makes the product a
  // double that cannot wrap.
  return half_width * (2.0 * gen() / 4294967296.0 - 1.0);
}

// Box-Muller transform of two uniform draws.
double normal_noise(std::mt19937& gen, double sd) {
  // Adding 0.5 keeps u1 above 0, where the logarithm is finite; u2 only enters the cosine and may
  // be 0. The declarators are evaluated in order, so u1 takes the first draw and the sequence is
  // repeatable.
  const double u1 = (gen() + 0.5) / 4294967296.0, u2 = gen() / 4294967296.0;
  return sd * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
}

// Noise-free points at evenly spaced reflectances from 0.03 to 0.93, so n = 10 gives steps of 0.1.
// n must be at least 2, because the step divides by n - 1.
std::vector<Point> gamma_points(int n) {
  std::vector<Point> points;
  for (int i = 0; i < n; i++) {
    const double r = 0.03 + 0.9 * i / (n - 1);
    points.push_back({r, gamma_gray(r), 1.0});
  }
  return points;
}

class SplineFitTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_run_state(); }
  void TearDown() override {
    // Freed before the reset, while the pointer is still the one the test left. A null pointer is
    // accepted, so tests that build no sorted table need no special case.
    free(rs.sort_reflectance);
    reset_run_state();
  }
  // Density points named D0, D1, ... in table order, and their regression line.
  void set_points(const std::vector<Point>& points) {
    patches_.assign(points.size(), TargetPatch{});
    double sr = 0, sg = 0, srr = 0, srg = 0;
    const double n = points.size();
    for (size_t i = 0; i < points.size(); i++) {
      TargetPatch& p = patches_[i];
      p.kind = 1;
      snprintf(p.label, sizeof p.label, "D%d", (int)i % 100);
      p.avg_reflectance = points[i].reflectance;
      p.avg_gray = points[i].gray;
      p.stat_sd = points[i].sd;
      sr += p.avg_reflectance, sg += p.avg_gray;
      srr += p.avg_reflectance * p.avg_reflectance, srg += p.avg_reflectance * p.avg_gray;
    }
    rs.g_test_pattern = patches_.data();
    rs.g_number_of_patches = patches_.size();
    rs.number_unique_density_patches = points.size();
    // Unweighted least squares; the spreads play no part. For (0, 10) and (1, 30) the slope is (30
    // - 20) / (1 - 0.5) = 20 and the intercept 20 - 10 = 10. At least two different reflectances
    // are needed, or the denominator is 0.
    rs.g_slope = (srg - sr * sg / n) / (srr - sr * sr / n);
    rs.g_intercept = sg / n - rs.g_slope * sr / n;
  }
  // smooth_spline with its report output captured.
  int smooth(int* monotone, double* P, std::string* out) {
    // The returned code names the proposed curve: 6 the regression line, 7 the unsmoothed spline,
    // 8 the smoothed one.
    testing::internal::CaptureStdout();
    const int proposal = smooth_spline(monotone, P);
    *out = testing::internal::GetCapturedStdout();
    return proposal;
  }
  // Owns the patches that rs.g_test_pattern points into, so it must not be resized after
  // set_points without setting that pointer again.
  std::vector<TargetPatch> patches_;
};

// Only the fitted value a is filled in; abscissae and the other coefficients stay 0, which
// suffices for rules that compare data with fit.
std::vector<SplineNode> nodes_with_values(const std::vector<double>& a) {
  std::vector<SplineNode> node(a.size(), SplineNode{});
  for (size_t i = 0; i < a.size(); i++) node[i].a = a[i];
  return node;
}

}  // namespace

TEST(SplineRules, ResidualSignChanges) {
  struct Case {
    std::vector<double> residual;
    int want;
  };
  // Zeros after the first point are passed over: {1, 0, -1, 0, -2} has the single change from plus
  // to minus, and {-1, 0, 0, -1, 1} changes only at its last step.
  const Case cases[] = {
      {{1, 2, 1, -1, -3, -1, 2, 1}, 2}, {{0, 1, -1, 1}, 3},  // a zero first residual is a sign of
                                                             // its own
      {{1, 0, -1, 0, -2}, 1},           {{0, 0, 0}, 0},     {{-1, 0, 0, -1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.residual));
    // The fit is 0 everywhere, so the data passed in are themselves the residuals.
    const std::vector<SplineNode> node = nodes_with_values(std::vector<double>(c.residual.size()));
    EXPECT_EQ(residual_sign_changes(c.residual.size(), c.residual.data(), node.data()), c.want);
  }
}

TEST(SplineRules, FlierIsAnInteriorExtremumWithAnOutstandingResidual) {
  const std::vector<double> fit = {0, 10, 20, 30, 40, 50, 60};
  struct Case {
    const char* what;
    std::vector<double> y;
    int want;
  };
  // The extremum is judged on the data, the size on the residual. Residuals of 30 at indices 3 and
  // 5 still yield a flier, the first of the two; a third one at index 1 makes 30 too common to
  // stand out.
  const Case cases[] = {
      {"interior spike", {0, 10, 20, 60, 40, 50, 60}, 3},
      {"interior dip", {0, 10, -25, 30, 40, 50, 60}, 2},
      {"spike at the last point", {0, 10, 20, 30, 40, 50, 120}, -1},
      {"spike at the first point", {-60, 10, 20, 30, 40, 50, 60}, -1},
      {"three equal residuals", {0, 40, 20, 60, 40, 80, 60}, -1},
      {"large residual, no extremum", {0, 10, 20, 35, 40, 50, 60}, -1},
      {"second spike does not hide the first", {0, 10, 20, 60, 40, 80, 60}, 3},
  };
  const std::vector<double> w(7, 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> a = fit;
    // Lowering the fit instead of raising the data gives point 3 a residual of 35 - 5 = 30 while
    // its 35 stays between the neighbours 20 and 40. The text must match the table entry exactly.
    if (std::string(c.what) == "large residual, no extremum") a[3] = 5;
    const std::vector<SplineNode> node = nodes_with_values(a);
    EXPECT_EQ(find_flier(7, c.y.data(), w.data(), node.data()), c.want);
  }
  // Five points are never thinned.
  const std::vector<double> spike = {0, 10, 60, 30, 40};
  // Index 2 is an interior peak with a residual of 60 - 20 = 40, yet it stays: dropping it would
  // leave four points, too few for a spline fit.
  EXPECT_EQ(find_flier(5, spike.data(), w.data(), nodes_with_values(fit).data()), -1);
}

TEST_F(SplineFitTest, RisingDataWithFewResidualSignChangesKeepsTheUnsmoothedSpline) {
  // An S-shaped tone curve in whole grays; the fit's residuals change sign
  // 3 times, fewer than 10 x 0.3333333.
  const double gray[10] = {20, 23, 28, 45, 85, 146, 197, 221, 230, 233};
  std::vector<Point> points;
  for (int i = 0; i < 10; i++) points.push_back({0.03 + 0.1 * i, gray[i], 1.0});
  set_points(points);
  int monotone;
  // The starting value -1 shows that the 0 checked below was really written by the call.
  double P = -1;
  std::string out;
  EXPECT_EQ(smooth(&monotone, &P, &out), 7);
  EXPECT_EQ(monotone, 1);
  EXPECT_EQ(P, 0);
  EXPECT_EQ(out, "");
  for (const TargetPatch& p : patches_) EXPECT_NEAR(p.spline_gray, p.avg_gray, 1.0) << p.label;
}

TEST_F(SplineFitTest, InteriorFlierIsRemovedAndPredictedByTheRefit) {
  std::vector<Point> points = gamma_points(10);
  // At reflectance 0.43 the gray goes from about 167 to 207, above the 181 of the next point, so
  // it becomes a local maximum and not just a large residual.
  points[4].gray += 40;
  // Table order differs from reflectance order: the flier is named by its label.
  std::swap(points[4], points[7]);
  set_points(points);
  int monotone;
  double P;
  std::string out;
  const int proposal = smooth(&monotone, &P, &out);
  EXPECT_EQ(out, "Removed patch D7 from smoothed spline curve fit (appears to be a flyer).\n");
  const TargetPatch& flier = patches_[7];
  // The removed patch still gets a curve value, taken from the refit at its own reflectance; it
  // must lie near the true curve, not near the raised gray.
  EXPECT_NEAR(flier.spline_gray, gamma_gray(flier.avg_reflectance), 2.0);
  for (const TargetPatch& p : patches_) {
    if (&p == &flier) continue;
    EXPECT_NEAR(p.spline_gray, p.avg_gray, 2.0) << p.label;
  }
  EXPECT_EQ(monotone, 1);  // the nine kept grays rise
  // Near-interpolating fits of smooth data leave alternating residuals.
  EXPECT_EQ(proposal, 8);
  EXPECT_GT(P, 0);
}

TEST_F(SplineFitTest, ErraticDataProposesTheSmoothedSplineWithItsCriterion) {
  std::mt19937 gen(3);
  std::vector<Point> points = gamma_points(12);
  for (Point& p : points) p.gray += uniform_noise(gen, 12), p.sd = 4;
  points[5].sd = 0;  // counts as a tenth of the smallest spread, 0.4
  set_points(points);
  int monotone;
  double P;
  std::string out;
  ASSERT_EQ(smooth(&monotone, &P, &out), 8) << out;
  double sum = 0;
  for (const TargetPatch& p : patches_) {
    // Repeats the weighting of the fit, including the substitute for a zero spread. P is then the
    // mean of the squared weighted residuals over all 12 patches.
    const double z = (p.spline_gray - p.avg_gray) / (p.stat_sd > 0 ? p.stat_sd : 0.4);
    sum += z * z;
  }
  EXPECT_NEAR(P, sum / patches_.size(), 1e-12 * P);
  EXPECT_GT(P, 0);
}

TEST_F(SplineFitTest, SplineThatCollapsesToALineBecomesTheRegressionLine) {
  std::mt19937 gen(3);
  std::vector<Point> points;
  for (int i = 0; i < 12; i++) {
    const double r = 0.05 + 0.08 * i;
    // The noise has twice the stated spread of 3 around a true straight line, so there is no real
    // curvature for the spline to follow.
    points.push_back({r, 30 + 180 * r + normal_noise(gen, 6), 3});
  }
  set_points(points);
  int monotone;
  double P;
  std::string out;
  ASSERT_EQ(smooth(&monotone, &P, &out), 6) << out;
  // The flag is 0 although this line rises, so with code 6 it does not describe the direction of
  // the curve.
  EXPECT_EQ(monotone, 0);
  double sum = 0;
  for (const TargetPatch& p : patches_) {
    const double line = p.avg_reflectance * rs.g_slope + rs.g_intercept;
    EXPECT_NEAR(p.spline_gray, line, 1e-9);
    sum += (line - p.avg_gray) * (line - p.avg_gray) / 9;
  }
  EXPECT_NEAR(P, sum / 12, 1e-9);
}

TEST_F(SplineFitTest, FewerThanFivePointsFitNothing) {
  set_points({{0.1, 40, 1}, {0.3, 90, 1}, {0.5, 80, 1}, {0.8, 200, 1}});
  // A nonzero gray beforehand proves that the refusal clears the old curve values.
  for (TargetPatch& p : patches_) p.spline_gray = 55;
  int monotone;
  double P = -1;
  std::string out;
  EXPECT_EQ(smooth(&monotone, &P, &out), 6);
  EXPECT_EQ(out, "Cannot do spline fit, requires at least 5 density patches.\n");
  EXPECT_EQ(monotone, 0);
  // P is also 0 when nothing was fitted, so a 0 alone does not mean a perfect fit.
  EXPECT_EQ(P, 0);
  for (const TargetPatch& p : patches_) EXPECT_EQ(p.spline_gray, 0);
}

TEST_F(SplineFitTest, EqualReflectancesEndTheRun) {
  std::vector<Point> points = gamma_points(6);
  points[3].reflectance = points[2].reflectance;
  set_points(points);
  int monotone;
  double P;
  // The spline needs strictly increasing reflectances. The death test runs the call in a child
  // process, so ending the program there leaves this test running.
  EXPECT_EXIT(exit_at_program_end([&] { smooth_spline(&monotone, &P); }),
              testing::ExitedWithCode(255), "");
}

TEST_F(SplineFitTest, InverseSplineRoundTrip) {
  struct Case {
    const char* what;
    int code;
    bool negative;
  };
  for (const Case& c : {Case{"unsmoothed", 7, false}, Case{"smoothed", 8, false},
                        Case{"negative image", 7, true}}) {
    SCOPED_TRACE(c.what);
    std::vector<Point> points = gamma_points(11);
    if (c.negative)
      for (Point& p : points) p.gray = 255 - p.gray;
    set_points(points);
    int monotone;
    double P;
    std::string out;
    smooth(&monotone, &P, &out);
    // As in the curve choice, the S-curve is fitted in between and rebuilds
    // the reflectance-sorted table that the inversion then works on.
    ASSERT_TRUE(std::isfinite(scurve_fit()));
    // The code is set by hand, whatever was proposed, so that both kinds of spline are inverted.
    // The check after the inversion rules out a switch to the S-curve.
    rs.g_followcurve = c.code;
    invert_spline();
    ASSERT_EQ(rs.g_followcurve, c.code);
    const ReflectanceKnot* knot = rs.sort_reflectance;
    for (int i = 0; i < 11; i++) {
      if (i > 0) {
        // Knots are ordered by gray, the abscissa of the inverse; for the negative image their
        // reflectances therefore fall.
        EXPECT_GT(knot[i].gray, knot[i - 1].gray);
      }
      EXPECT_NEAR(compute_spline_grey_to_reflectance(knot[i].gray), knot[i].reflectance, 1e-12);
    }
    for (double r = 0.05; r < 0.92; r += 0.01) {
      const double gray = c.negative ? 255 - gamma_gray(r) : gamma_gray(r);
      EXPECT_NEAR(compute_spline_grey_to_reflectance(gray), r, 0.01) << r;
    }
    // Beyond the knots the end tangents apply, limited to 0..1.
    const double below = knot[0].gray - 1, above = knot[10].gray + 1;
    // One gray outside the end knot, the tangent changes the reflectance by exactly the slope b.
    const double want_below = knot[0].reflectance - knot[0].b;
    const double want_above = knot[10].reflectance + knot[10].b;
    EXPECT_NEAR(compute_spline_grey_to_reflectance(below), std::min(1.0, std::max(0.0, want_below)),
                1e-12);
    EXPECT_NEAR(compute_spline_grey_to_reflectance(above), std::min(1.0, std::max(0.0, want_above)),
                1e-12);
    EXPECT_EQ(compute_spline_grey_to_reflectance(-1e6), c.negative ? 1.0 : 0.0);
    // Each case builds its own table. Clearing the pointer keeps TearDown from freeing the same
    // block again.
    free(rs.sort_reflectance);
    rs.sort_reflectance = nullptr;
  }
}

TEST_F(SplineFitTest, InverseSegmentsThatTurnBackBecomeChords) {
  // A jump in reflectance between grays 30 and 31 makes the interpolating
  // cubic overshoot on the neighbouring segments.
  set_points({{0.05, 10, 1},
              {0.1, 20, 1},
              {0.15, 30, 1},
              {0.5, 31, 1},
              {0.55, 40, 1},
              {0.6, 50, 1},
              {0.65, 60, 1}});
  set_up_sort_reflectance_pairs();
  // Gray is the abscissa and reflectance the ordinate here. The same interpolating fit, made
  // directly, is the reference for the coefficients before any repair.
  const double g[7] = {10, 20, 30, 31, 40, 50, 60}, r[7] = {0.05, 0.1, 0.15, 0.5, 0.55, 0.6, 0.65},
               w[7] = {1, 1, 1, 1, 1, 1, 1};
  std::vector<SplineNode> raw(7);
  double df;
  int monotone;
  ASSERT_EQ(find_smooth_spline(7, g, w, r, raw.data(), &df, &monotone, SplineMode::interpolating),
            0);
  rs.g_followcurve = 7;
  invert_spline();
  ASSERT_EQ(rs.g_followcurve, 7);
  int chords = 0;
  for (int i = 0; i < 6; i++) {
    const ReflectanceKnot& k = rs.sort_reflectance[i];
    // Does the raw cubic's slope change sign inside the segment?
    bool turns = false;
    const double h = g[i + 1] - g[i];
    for (int s = 1; s < 1000; s++) {
      const double t = h * s / 1000;
      // The reflectances rise with gray, so a negative derivative b + 2ct + 3dt^2 at an inner
      // sample means the cubic turns back.
      if (raw[i].b + t * (2 * raw[i].c + 3 * t * raw[i].d) < 0) turns = true;
    }
    SCOPED_TRACE(i);
    if (turns) {
      chords++;
      EXPECT_EQ(k.c, 0);
      EXPECT_EQ(k.d, 0);
      // A chord keeps both knot values and gives up only the smooth slope: from gray 20 to 30 it
      // would be 0.05 / 10 = 0.005 per gray.
      EXPECT_DOUBLE_EQ(k.b, (r[i + 1] - r[i]) / h);
    } else {
      EXPECT_EQ(k.b, raw[i].b);
      EXPECT_EQ(k.c, raw[i].c);
      EXPECT_EQ(k.d, raw[i].d);
    }
  }
  // Without at least one repaired segment the test would say nothing about the repair.
  EXPECT_GE(chords, 1);
  double previous = 0;
  for (double gray = 10; gray <= 60; gray += 0.01) {
    const double now = compute_spline_grey_to_reflectance(gray);
    EXPECT_GE(now, previous - 1e-12) << gray;
    previous = now;
  }
}

TEST_F(SplineFitTest, InverseOfEqualGraysSwitchesToTheScurve) {
  std::vector<Point> points = gamma_points(6);
  points[3].gray = points[2].gray;
  set_points(points);
  set_up_sort_reflectance_pairs();
  // The inversion reports failure by overwriting this code with 9, so it has to be read again
  // afterwards.
  rs.g_followcurve = 7;
  testing::internal::CaptureStdout();
  invert_spline();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nERROR2: Spline Graylevels are not strictly increasing\nSwitching to S-curve Fit\n");
  EXPECT_EQ(rs.g_followcurve, 9);
}
