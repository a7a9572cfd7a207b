// Tests of the exact inverse of the spline of gray against reflectance:
// against a textbook natural spline, beyond the end points, through
// segments that turn back, and the curves and points it refuses.
#include "tone/gray_spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/run_state.h"

namespace {

struct Point {
  double reflectance, gray;
};

// The natural cubic spline through the points (reflectance rising), from
// the tridiagonal system of its second derivatives, evaluated directly.
class ReferenceSpline {
 public:
  explicit ReferenceSpline(const std::vector<Point>& p) : p_(p), m_(p.size(), 0) {
    const size_t n = p.size();
    std::vector<double> diag(n), rhs(n);
    for (size_t i = 1; i + 1 < n; i++) {
      const double h0 = p[i].reflectance - p[i - 1].reflectance;
      const double h1 = p[i + 1].reflectance - p[i].reflectance;
      diag[i] = 2 * (h0 + h1);
      rhs[i] = 6 * ((p[i + 1].gray - p[i].gray) / h1 - (p[i].gray - p[i - 1].gray) / h0);
      if (i > 1) {
        const double w = h0 / diag[i - 1];
        diag[i] -= w * h0;
        rhs[i] -= w * rhs[i - 1];
      }
    }
    for (size_t i = n - 2; i >= 1; i--) {
      const double h1 = p[i + 1].reflectance - p[i].reflectance;
      m_[i] = (rhs[i] - h1 * m_[i + 1]) / diag[i];
    }
  }
  double gray(double r) const {
    size_t i = 0;
    while (i + 2 < p_.size() && r > p_[i + 1].reflectance) i++;
    const double h = p_[i + 1].reflectance - p_[i].reflectance;
    const double A = (p_[i + 1].reflectance - r) / h, B = 1 - A;
    return A * p_[i].gray + B * p_[i + 1].gray +
           ((A * A * A - A) * m_[i] + (B * B * B - B) * m_[i + 1]) * h * h / 6;
  }

 private:
  std::vector<Point> p_;
  std::vector<double> m_;  // second derivatives at the points
};

// A scanner whose gray flattens towards white, at the target's density
// steps; a negative image runs the other way.
std::vector<Point> flattening_points(bool negative = false) {
  std::vector<Point> p;
  for (int i = 11; i >= 0; i--) {
    const double r = std::pow(10.0, -(0.05 + 0.17 * i));
    const double gray = 255 / (1 + std::exp(3 * (-std::log10(r) - 0.9))) / 0.937;
    p.push_back({r, negative ? 255 - gray : gray});
  }
  return p;
}

class GraySplineTest : public ::testing::Test {
 protected:
  void TearDown() override {
    free_run_state();
    reset_run_state();
  }
  // The points as the curve choice leaves them: sorted by gray.
  void set_curve(int code, std::vector<Point> points) {
    free_run_state();
    reset_run_state();
    if (points.size() > 1 && points[0].gray > points.back().gray)
      std::reverse(points.begin(), points.end());
    rs.g_followcurve = (char)code;
    rs.number_unique_density_patches = (int)points.size();
    rs.sort_reflectance = (ReflectanceKnot*)calloc(points.size() + 1, sizeof(ReflectanceKnot));
    for (size_t i = 0; i < points.size(); i++)
      rs.sort_reflectance[i].gray = points[i].gray,
      rs.sort_reflectance[i].reflectance = points[i].reflectance;
  }
};

}  // namespace

TEST_F(GraySplineTest, SolvesTheNaturalSplineThroughThePoints) {
  for (bool negative : {false, true}) {
    SCOPED_TRACE(negative ? "negative image" : "positive image");
    const std::vector<Point> points = flattening_points(negative);
    const ReferenceSpline reference(points);
    for (int code : {7, 8}) {
      set_curve(code, points);
      GraySpline spline;
      ASSERT_TRUE(spline.fit_run_curve());
      for (const Point& p : points) EXPECT_NEAR(spline.reflectance(p.gray), p.reflectance, 1e-12);
      for (double r = points[0].reflectance; r < points.back().reflectance; r *= 1.01)
        EXPECT_NEAR(spline.reflectance(reference.gray(r)), r, 1e-10) << r;
    }
  }
}

TEST_F(GraySplineTest, BeyondThePointsFollowsTheEndTangentsWithinZeroToOne) {
  const std::vector<Point> points = flattening_points();
  const ReferenceSpline reference(points);
  set_curve(7, points);
  GraySpline spline;
  ASSERT_TRUE(spline.fit_run_curve());
  const Point lo = points.front(), hi = points.back();
  const double eps = 1e-6;
  const double slope_lo = (reference.gray(lo.reflectance + eps) - lo.gray) / eps;
  const double slope_hi = (hi.gray - reference.gray(hi.reflectance - eps)) / eps;
  EXPECT_NEAR(spline.reflectance(lo.gray - 1), lo.reflectance - 1 / slope_lo, 1e-5);
  EXPECT_NEAR(spline.reflectance(hi.gray + 0.5), hi.reflectance + 0.5 / slope_hi, 1e-4);
  EXPECT_EQ(spline.reflectance(-1e6), 0.0);
  EXPECT_EQ(spline.reflectance(1e6), 1.0);
}

TEST_F(GraySplineTest, SegmentsThatTurnBackBecomeChords) {
  // The step between flat runs makes the cubic of every flat segment swing
  // far past its ends (up to 17 between 10 and 11, down to -9 between 11
  // and 12); only the step itself rises straight through.
  set_curve(7, {{0.1, 10}, {0.2, 11}, {0.3, 12}, {0.4, 200}, {0.5, 201}, {0.6, 202}});
  GraySpline spline;
  ASSERT_TRUE(spline.fit_run_curve());
  struct Case {
    double gray, reflectance;
  };
  for (const Case& c : {Case{10.5, 0.15}, Case{11.5, 0.25}, Case{200.5, 0.45}, Case{201.5, 0.55},
                        Case{106, 0.35}}) {
    SCOPED_TRACE(c.gray);
    EXPECT_NEAR(spline.reflectance(c.gray), c.reflectance, 1e-12);
  }
}

TEST_F(GraySplineTest, RefusesCurvesThatAreNoSplineAndPointsItCannotInvert) {
  struct Case {
    const char* what;
    int code;
    std::vector<Point> points;
  };
  const std::vector<Point> good = flattening_points();
  for (const Case& c :
       {Case{"piecewise linear", 5, good}, Case{"regression line", 6, good},
        Case{"S-curve", 9, good}, Case{"four points", 7, {good.begin(), good.begin() + 4}},
        Case{"reflectance turns back",
             8,
             {{0.1, 10}, {0.3, 20}, {0.2, 30}, {0.4, 40}, {0.5, 50}}}}) {
    SCOPED_TRACE(c.what);
    set_curve(c.code, c.points);
    GraySpline spline;
    EXPECT_FALSE(spline.fit_run_curve());
  }
}

TEST_F(GraySplineTest, TableOfConsecutiveGraysMatchesOneAtATime) {
  for (bool negative : {false, true}) {
    SCOPED_TRACE(negative ? "negative image" : "positive image");
    const std::vector<Point> points = flattening_points(negative);
    set_curve(8, points);
    GraySpline spline;
    ASSERT_TRUE(spline.fit_run_curve());
    // From below the darkest point to above the lightest, in both directions.
    std::vector<float> table(256);
    spline.reflectances(0, 256, table.data());
    for (int g = 0; g < 256; g++) EXPECT_NEAR(table[g], spline.reflectance(g), 1e-7) << g;
  }
}

TEST_F(GraySplineTest, LeavingOutOrMovingAPointFitsTheChangedPoints) {
  const std::vector<Point> points = flattening_points();
  set_curve(8, points);
  for (int out : {0, 5, 11}) {
    SCOPED_TRACE(out);
    std::vector<Point> others = points;
    others.erase(others.begin() + out);
    const ReferenceSpline reference(others);
    GraySpline spline;
    ASSERT_TRUE(spline.fit_run_curve({out}));
    for (double r = others[0].reflectance; r < others.back().reflectance; r *= 1.05) {
      EXPECT_NEAR(spline.gray(r), reference.gray(r), 1e-9) << r;
      EXPECT_NEAR(spline.reflectance(spline.gray(r)), r, 1e-10) << r;
    }
  }
  // A moved point: the curve passes through its new gray, the others stay.
  for (int moved : {0, 5, 11}) {
    SCOPED_TRACE(moved);
    CurveChange change;
    change.moved = moved, change.by = 2.5;
    GraySpline spline;
    ASSERT_TRUE(spline.fit_run_curve(change));
    for (int i = 0; i < (int)points.size(); i++)
      EXPECT_NEAR(spline.gray(points[i].reflectance), points[i].gray + (i == moved ? 2.5 : 0),
                  1e-9);
  }
  // Five points are the fewest a spline curve takes.
  set_curve(7, {points.begin(), points.begin() + 5});
  GraySpline spline;
  EXPECT_TRUE(spline.fit_run_curve());
  EXPECT_FALSE(spline.fit_run_curve({2}));
}
