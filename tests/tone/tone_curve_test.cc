// The regression line, curve evaluation by code, piecewise linear
// interpolation in the point table and the range check of the table.
#include "tone/tone_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/program_end.h"
#include "support/report_capture.h"
#include "support/synthetic_run.h"
#include "tone/tone_types.h"

namespace {

// Density points (kind 1) with the given (gray, reflectance) values.
void make_points(SyntheticRun& run, const std::vector<std::pair<double, double>>& points) {
  // Fills records from index 0 up; the run must have been built with at least this many.
  for (unsigned i = 0; i < points.size(); i++) {
    run.patch(i).kind = 1;
    run.patch(i).avg_gray = points[i].first;
    run.patch(i).avg_reflectance = points[i].second;
  }
  // Counts every point in the list, so a test that turns one of them into a non-point has to lower
  // the count itself.
  rs.number_unique_density_patches = (int)points.size();
}

TEST(Regression, RecoversAnExactLine) {
  SyntheticRun run(5);
  ReportCapture report;
  // gray = 200 r + 20, with a non-point record in between.
  make_points(run, {{40, 0.1}, {100, 0.4}, {0, 0}, {180, 0.8}, {210, 0.95}});
  // Counted as a point, the record (0, 0) would pull the fit away from gray 20 at reflectance 0.
  // The count of 4 matches the points that remain.
  run.patch(2).kind = 0;
  rs.number_unique_density_patches = 4;
  regress();
  EXPECT_NEAR(rs.g_slope, 200, 1e-9);
  EXPECT_NEAR(rs.g_intercept, 20, 1e-9);
  EXPECT_EQ(report.text(),
            "LINEAR REGRESSION (ImageGray vs TgtReflectance):"
            "\nslope = 200.000000  intercept = 20.000000  corrcoeff = 1.000000\n");
}

TEST(Regression, CorrelationOfScatteredPoints) {
  SyntheticRun run(4);
  ReportCapture report;
  make_points(run, {{10, 0.0}, {30, 0.25}, {50, 0.5}, {90, 1.0}});
  regress();
  // Least squares from centred sums: the correlation is Sxy / sqrt(Sxx Syy).
  double rbar = 0.4375, gbar = 45, sxy = 0, srr = 0, sgg = 0;
  // The same points as above, to be changed together with the two means: 1.75 / 4 = 0.4375 and 180
  // / 4 = 45.
  const double r[4] = {0, 0.25, 0.5, 1}, g[4] = {10, 30, 50, 90};
  for (int i = 0; i < 4; i++) {
    sxy += (r[i] - rbar) * (g[i] - gbar);
    srr += (r[i] - rbar) * (r[i] - rbar);
    sgg += (g[i] - gbar) * (g[i] - gbar);
  }
  // Here 43.75 / 0.546875 = 80, which puts the intercept at 45 - 80 * 0.4375 = 10.
  EXPECT_NEAR(rs.g_slope, sxy / srr, 1e-9);
  EXPECT_NEAR(rs.g_intercept, gbar - sxy / srr * rbar, 1e-9);
  char want[64];
  snprintf(want, sizeof want, "corrcoeff = %f\n", sxy / std::sqrt(srr * sgg));
  EXPECT_NE(report.text().find(want), std::string::npos) << report.text();
}

TEST(RegressionDeathTest, NoLineWithoutTwoDistinctReflectances) {
  SyntheticRun run(2);
  // Equal reflectances make Sxx zero, and the slope would be a division by it.
  make_points(run, {{40, 0.5}, {100, 0.5}});
  EXPECT_EXIT(exit_at_program_end([&] { regress(); }), testing::ExitedWithCode(255), "");
  // Equal grays end the run as well: the slope would be 0 and the correlation 0 / 0.
  make_points(run, {{40, 0.2}, {40, 0.5}});
  EXPECT_EXIT(exit_at_program_end([&] { regress(); }), testing::ExitedWithCode(255), "");
}

TEST(StraightLineCurve, MapsGrayThroughTheLineAndClamps) {
  SyntheticRun run(1);
  rs.g_followcurve = 6;
  rs.g_slope = 200;
  rs.g_intercept = 20;
  EXPECT_EQ(GreyToReflectance(20), 0.0);
  // (10 - 20) / 200 = -0.05, raised to 0; at the other end 220.5 gives 1.0025, lowered to 1.
  EXPECT_EQ(GreyToReflectance(10), 0.0);
  EXPECT_DOUBLE_EQ(GreyToReflectance(120), 0.5);
  EXPECT_EQ(GreyToReflectance(220.5), 1.0);
}

// A point table set directly: grays ascending.
class PointTable : public testing::Test {
 protected:
  PointTable() : run_(1) {}
  void set(const std::vector<GreyReflectancePair>& pairs) {
    // rs only borrows the storage of this copy, so the pointer is taken after the assignment,
    // which may move it. The pairs are not sorted here.
    table_ = pairs;
    rs.grey_reflectance_pairs = table_.data();
    rs.number_grey_pairs = (int)table_.size();
    // Start values outside the reflectances in use, so that the first pair replaces both.
    rs.minreflect = 1e9;
    rs.maxreflect = -1e9;
    for (const auto& p : pairs) {
      rs.minreflect = std::fmin(rs.minreflect, p.reflectance);
      rs.maxreflect = std::fmax(rs.maxreflect, p.reflectance);
    }
  }
  // Runs before the members are destroyed, so rs holds no pointer to the freed table while run_ is
  // torn down.
  ~PointTable() override { rs.grey_reflectance_pairs = nullptr; }
  SyntheticRun run_;
  std::vector<GreyReflectancePair> table_;
};

TEST_F(PointTable, InterpolatesBetweenNeighbours) {
  set({{20, 0.05}, {60, 0.25}, {140, 0.65}, {220, 0.9}});
  rs.g_followcurve = 5;
  struct Case {
    double gray, want;
  };
  // Between neighbours, gray 100 gives 0.25 + 40/80 * 0.4 = 0.45. Grays 10 and 230 lie outside the
  // table and take the reflectance of the nearest end.
  for (const Case& c : {Case{10, 0.05}, Case{20, 0.05}, Case{40, 0.15}, Case{60, 0.25},
                        Case{100, 0.45}, Case{220, 0.9}, Case{230, 0.9}}) {
    SCOPED_TRACE(c.gray);
    EXPECT_NEAR(GreyToReflectance(c.gray), c.want, 1e-12);
  }
}

TEST_F(PointTable, SineTargetsClampBarTargetsDoNot) {
  set({{10, -0.2}, {100, 0.4}, {200, 1.3}});
  // Unclamped, the values would be -0.2 + 10/90 * 0.6 = -0.133 and 0.4 + 90/100 * 0.9 = 1.21.
  EXPECT_EQ(local_linear_interpolate_grey_to_reflectance(20), 0.0);
  EXPECT_EQ(local_linear_interpolate_grey_to_reflectance(190), 1.0);
  rs.g_bartarget = 1;
  EXPECT_NEAR(local_linear_interpolate_grey_to_reflectance(190), 1.21, 1e-12);
  EXPECT_NEAR(local_linear_interpolate_grey_to_reflectance(10), -0.2, 1e-12);
}

TEST_F(PointTable, EqualGraysEndTheRunOnlyWhenThatGrayIsLookedUp) {
  set({{30, 0.1}, {30, 0.2}, {90, 0.8}});
  // Interpolates from the second of the equal grays: 0.2 + 30/60 * 0.6 = 0.5; from the first it
  // would be 0.45.
  EXPECT_NEAR(local_linear_interpolate_grey_to_reflectance(60), 0.5, 1e-12);
  EXPECT_EXIT(exit_at_program_end([&] { local_linear_interpolate_grey_to_reflectance(30); }),
              testing::ExitedWithCode(255), "");
}

TEST_F(PointTable, SinglePairHasNoIntervalForItsOwnGray) {
  set({{50, 0.3}});
  // Below the only gray the end value is returned without needing an interval.
  EXPECT_EQ(local_linear_interpolate_grey_to_reflectance(40), 0.3);
  EXPECT_EXIT(exit_at_program_end([&] { local_linear_interpolate_grey_to_reflectance(50); }),
              testing::ExitedWithCode(255), "");
}

TEST_F(PointTable, RangeCheck) {
  set({{12, 0.1}, {80, 0.5}, {240, 0.95}});
  // Both ends of the range, 12 and 240, count as inside.
  EXPECT_EQ(bad_grey_check(0, 240), 0);
  EXPECT_EQ(bad_grey_check(0, 12), 0);
  EXPECT_EQ(bad_grey_check(0, 240.0001), 1);
  EXPECT_EQ(bad_grey_check(0, 11.9), 1);
  EXPECT_EQ(bad_grey_check(1, 100), 0);
  // With 1 as first argument a gray out of range ends the run, where 0 just returns 1. The
  // expected text is a regular expression, hence the escaped brackets.
  EXPECT_EXIT(exit_at_program_end([&] { bad_grey_check(1, 250); }), testing::ExitedWithCode(255),
              "Error: accessing grey value 250.000000, beyond nonlinear range "
              "\\[12.000000,240.000000\\]");
}

}  // namespace
