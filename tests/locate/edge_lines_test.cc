// Sub-pixel edges against analytically rendered blurred edges, the line fit
// against a speck of dust, and the gray-to-reflectance table.
#include "locate/edge_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/units.h"

namespace {

// A turned, scaled map: 20 pixels per mm, turned by `deg` clockwise.
Affine turned_map(double deg) {
  const double s = std::sin(deg * kPi / 180), k = std::cos(deg * kPi / 180);
  Affine T;
  T.a[0] = 50.3;
  T.a[1] = 20 * k;
  T.a[2] = -20 * s;
  T.a[3] = 50.7;
  T.a[4] = 20 * s;
  T.a[5] = 20 * k;
  return T;
}

// 16-bit scan of the edge x = 1.5 mm (dark for x beyond it when dark_right)
// under T, Gaussian blur sigma 0.03 mm, each pixel integrated over 8 x 8
// samples; the light falls off by `fall_off` per mm down the target.
StoredImage render_edge(const Affine& T, bool dark_right, double fall_off = 0) {
  StoredImage img;
  img.cols = img.rows = 120;
  img.bits = 16;
  uint16_t* gray = (uint16_t*)(void*)img.allocate();
  const double dark = 3000, paper = 60000, sigma = 0.03;
  for (unsigned r = 0; r < img.rows; ++r)
    for (unsigned c = 0; c < img.cols; ++c) {
      double sum = 0;
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
          double x, y;
          T.inverse_step(c + (i + 0.5) / 8 - 0.5 - T.a[0], r + (j + 0.5) / 8 - 0.5 - T.a[3], &x, &y);
          const double d = (dark_right ? x - 1.5 : 1.5 - x) / sigma;
          const double edge = paper - (paper - dark) * 0.5 * std::erfc(-d / std::sqrt(2.0));
          sum += (1 - fall_off * y) * edge;
        }
      gray[r * img.cols + c] = (uint16_t)std::lround(sum / 64);
    }
  return img;
}

TEST(EdgeLines, RecoverBlurredEdgesAtEveryTurnAndSide) {
  struct Case {
    double deg;
    bool dark_right;
  };
  for (const Case& c : {Case{0, true}, Case{4, true}, Case{-9.5, false}, Case{90, true},
                        Case{93, false}, Case{-87, true}}) {
    SCOPED_TRACE(c.deg);
    const Affine T = turned_map(c.deg);
    const StoredImage img = render_edge(T, c.dark_right);
    const GrayView view = plain_view(img, false);
    const EdgeRun run{1.5, 0.4, 1.5, 2.6, c.dark_right ? 1.0 : -1.0, 0, 1.0, 1.0};
    std::vector<EdgePoint> pts;
    edge_points(view, T, run, &pts);
    ASSERT_GT(pts.size(), 30u);
    double c0, r0, c1, r1;
    T.apply(1.5, 0.4, &c0, &r0);
    T.apply(1.5, 2.6, &c1, &r1);
    EdgeLine line;
    ASSERT_TRUE(fit_edge_line(pts, std::fabs(r1 - r0) >= std::fabs(c1 - c0), &line));
    EXPECT_LT(line.rms, 0.01);
    // Both ends of the true edge lie on the fitted line.
    for (double y : {0.4, 2.6}) {
      double col, row;
      T.apply(1.5, y, &col, &row);
      EXPECT_NEAR((col - line.col) * line.dr - (row - line.row) * line.dc, 0.0, 0.01);
    }
  }
}

// The light falling off by 2 % per mm along the edge changes both levels
// along it: levels taken over the run tilt the line, levels taken from
// every line itself keep it.
TEST(EdgeLines, LevelsPerLineKeepTheEdgeUnderALightFallOff) {
  const Affine T = turned_map(4);
  const StoredImage img = render_edge(T, true, 0.02);
  const GrayView view = plain_view(img, false);
  // The worst distance of the true edge's ends from the fitted line.
  auto worst = [&](bool line_levels) {
    EdgeRun run{1.5, 0.4, 1.5, 2.6, 1.0, 0, 3.0, 2.0};
    run.line_levels = line_levels;
    std::vector<EdgePoint> pts;
    edge_points(view, T, run, &pts);
    EdgeLine line;
    EXPECT_TRUE(fit_edge_line(pts, true, &line));
    double w = 0;
    for (double y : {0.4, 2.6}) {
      double col, row;
      T.apply(1.5, y, &col, &row);
      w = std::max(w, std::fabs((col - line.col) * line.dr - (row - line.row) * line.dc));
    }
    return w;
  };
  EXPECT_LT(worst(true), 0.01);
  EXPECT_GT(worst(false), 0.1);
}

TEST(EdgeLines, FitDropsADustSpeckAndIntersects) {
  std::vector<EdgePoint> down, across;
  for (int i = 0; i < 40; ++i) {
    down.push_back({10 + 0.05 * i, (double)i});
    across.push_back({(double)i, 30 - 0.05 * i});
  }
  down[17].col += 6;  // a speck on the edge
  EdgeLine a, b;
  ASSERT_TRUE(fit_edge_line(down, true, &a));
  ASSERT_TRUE(fit_edge_line(across, false, &b));
  EXPECT_EQ(a.n, 39);
  EXPECT_LT(a.rms, 1e-9);
  double col, row;
  ASSERT_TRUE(intersect_lines(a, b, &col, &row));
  // col = 10 + 0.05 row and row = 30 - 0.05 col.
  const double want_row = (30 - 0.5) / (1 + 0.0025);
  EXPECT_NEAR(row, want_row, 1e-9);
  EXPECT_NEAR(col, 10 + 0.05 * want_row, 1e-9);
  EXPECT_FALSE(intersect_lines(a, a, &col, &row));
  EXPECT_FALSE(fit_edge_line(std::vector<EdgePoint>(down.begin(), down.begin() + 4), true, &a));
}

TEST(EdgeLines, LinearisedViewFollowsThePatchesAndStaysMonotone) {
  StoredImage img;
  img.bits = 8;
  GrayView v;
  // Gray 50 -> 0.1, 100 -> 0.3, 90 out of order (0.25 kept at 0.1's level
  // or above), 200 -> 0.8.
  ASSERT_TRUE(linearised_view(img, {{100, 0.3}, {50, 0.1}, {200, 0.8}, {40, 0.2}}, &v));
  EXPECT_NEAR(v.value[50], 0.2, 1e-12);   // the running maximum of 0.2 and 0.1
  EXPECT_NEAR(v.value[150], 0.55, 1e-12);
  EXPECT_NEAR(v.value[250], 1.05, 1e-12);  // the last segment carried on
  for (int g = 1; g < 256; ++g) EXPECT_GE(v.value[g], v.value[g - 1]) << g;
  EXPECT_FALSE(linearised_view(img, {{10, 0.1}}, &v));
  EXPECT_FALSE(linearised_view(img, {{10, 0.1}, {10, 0.2}}, &v));
  const GrayView turned = plain_view(img, true);
  EXPECT_EQ(turned.value[0], 255);
  EXPECT_EQ(turned.value[255], 0);
}

}  // namespace
