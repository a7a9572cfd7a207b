// The row walker on skewed measuring areas: every row in order, every span
// covering the area's inside and nothing far outside it.
#include "image/area_walk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/rounding.h"
#include "support/synthetic_run.h"

namespace {

const double kDegree = M_PI / 180;

// A measuring area: a rectangle of L x H pixels with its upper-left corner
// at (x0, y0), turned by `skew` (clockwise on the screen for a positive skew).
struct TurnedRect {
  double x0, y0, L, H, skew;
  void corner(int k, double* x, double* y) const {
    const double u = (k == 1 || k == 3) ? L : 0, v = k >= 2 ? H : 0;
    *x = x0 + u * cos(skew) - v * sin(skew);
    *y = y0 + u * sin(skew) + v * cos(skew);
  }
  // Position of pixel (c, r) along the rectangle's sides.
  void local(double c, double r, double* u, double* v) const {
    *u = (c - x0) * cos(skew) + (r - y0) * sin(skew);
    *v = -(c - x0) * sin(skew) + (r - y0) * cos(skew);
  }
};

TEST(RowWalker, FollowsTurnedAreas) {
  for (double degrees : {5.0, -5.0, 0.5, -0.5, 0.0000573}) {
    SCOPED_TRACE(degrees);
    SyntheticRun run(1);
    const TurnedRect rect{100.3, 50.7, 80, 40, degrees * kDegree};
    rs.g_skew_avg = rect.skew;
    TargetPatch& p = run.patch(0);
    for (int k = 0; k < 4; k++) {
      double x, y;
      rect.corner(k, &x, &y);
      p.area_col[k] = NINT(x);
      p.area_row[k] = NINT(y);
    }
    p.width = rect.L / (0.8 * rs.g_ppi_horz) * 25.4;
    p.height = rect.H / (0.8 * rs.g_ppi_horz) * 25.4;
    start_area_walk(0);
    const int first = rect.skew >= 0 ? p.area_row[0] : p.area_row[1];
    int expected_row = first, rows = 0, pixels = 0;
    while (next_ep_pair(0)) {
      ASSERT_EQ(rs.g_cr, expected_row++);
      rows++;
      for (int c = (int)rect.x0 - 60; c <= (int)rect.x0 + 140; c++) {
        double u, v;
        rect.local(c, rs.g_cr, &u, &v);
        const bool in_span = c >= rs.g_lc && c <= rs.g_rc;
        const bool well_inside = u > 1.5 && u < rect.L - 1.5 && v > 1.5 && v < rect.H - 1.5;
        const bool near = u > -1.5 && u < rect.L + 1.5 && v > -1.5 && v < rect.H + 1.5;
        EXPECT_TRUE(in_span || !well_inside) << "row " << rs.g_cr << " col " << c;
        EXPECT_TRUE(near || !in_span) << "row " << rs.g_cr << " col " << c;
        pixels += in_span;
      }
    }
    // Positive skews end with the bottom row R4; negative ones stop before R3.
    const int last = rect.skew >= 0 ? p.area_row[3] : p.area_row[2] - 1;
    EXPECT_EQ(expected_row - 1, last);
    EXPECT_NEAR(pixels, rect.L * rect.H, 0.06 * rect.L * rect.H);
    EXPECT_GT(rows, 0);
  }
}

}  // namespace
