// Tests of the map between target millimetres and working pixels: a point
// with a known place, and the inverse undoing the map at any skew and
// unequal resolutions.
#include "image/target_frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void set_frame(double skew, double ppi_horz, double ppi_vert) {
  reset_run_state();
  rs.g_skew_avg = skew;
  rs.g_ppi_horz = ppi_horz, rs.g_ppi_vert = ppi_vert;
  rs.g_test_pattern_xul = 120.5f, rs.g_test_pattern_yul = 80.25f;
}

}  // namespace

TEST(TargetFrame, AnInchAlongTheWidthIsOneResolutionOfPixelsTurnedByTheSkew) {
  set_frame(0.05, 1000, 990);
  double col, row;
  target_mm_to_working(kMmPerInch, 0, &col, &row);
  EXPECT_NEAR(col, 120.5 + 1000 * std::cos(0.05), 1e-9);
  EXPECT_NEAR(row, 80.25 + 1000 * std::sin(0.05), 1e-9);
  reset_run_state();
}

TEST(TargetFrame, WorkingToTargetUndoesTargetToWorking) {
  struct Case {
    double skew, ppi_horz, ppi_vert;
  };
  for (const Case& c : {Case{1e-9, 500, 500}, Case{0.052, 1000, 990}, Case{-0.052, 600, 610},
                        Case{1.5708, 500, 500}}) {
    SCOPED_TRACE(c.skew);
    set_frame(c.skew, c.ppi_horz, c.ppi_vert);
    for (double x : {0.0, 12.5, 76.0})
      for (double y : {0.0, 3.25, 50.0}) {
        double col, row, x2, y2;
        target_mm_to_working(x, y, &col, &row);
        working_to_target_mm(col, row, &x2, &y2);
        EXPECT_NEAR(x2, x, 1e-9);
        EXPECT_NEAR(y2, y, 1e-9);
      }
  }
  reset_run_state();
}
