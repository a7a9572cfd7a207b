// The three corner points of the ground truth lie on the real corners of the
// corner patches, in the stored scan, whatever the turn, skew, resolution
// and placement.
#include <gtest/gtest.h>

#include <cmath>

#include "support/generated_target.h"

namespace {

// Position along a probe line where the gray crosses halfway between its
// two ends, by linear interpolation between the pixels either side.
double half_crossing(const std::vector<double>& v, double first_pos) {
  const double mid = 0.5 * (v.front() + v.back());
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if ((v[i] - mid) * (v[i + 1] - mid) <= 0 && v[i] != v[i + 1])
      return first_pos + i + (mid - v[i]) / (v[i + 1] - v[i]);
  return NAN;
}

struct Corner {
  const char* key;
  int sx, sy;  // the patch lies this way from the point (scan axes)
};

TEST(CornerPoints, LieOnThePatchCornersOfTheStoredScan) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--rotate", "90"},
      {"--rotate", "180"},
      {"--rotate", "270", "--bits", "16"},
      {"--skew", "1.5", "--ppi", "600,500"},
      {"--skew", "-2", "--offset", "300,40", "--rotate", "180"},
      {"--ppi", "1000", "--blur", "0.01", "--direction", "V"},
  };
  const Corner corners[3] = {{"corner_ul", -1, -1}, {"corner_ur", 1, -1}, {"corner_ll", -1, 1}};
  for (const auto& options : cases) {
    std::string label;
    for (const std::string& o : options) label += o + " ";
    SCOPED_TRACE(label);
    ScratchDir dir;
    Generated g = generate(dir, options);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    GrayImage img = read_tiff(g.image_path);
    ASSERT_GT(img.width, 0);
    for (const Corner& k : corners) {
      SCOPED_TRACE(k.key);
      const double pc = g.truth.number(k.key, 0), pr = g.truth.number(k.key, 1);
      const int c = static_cast<int>(std::lround(pc)), r = static_cast<int>(std::lround(pr));
      // Only the quadrant toward the patch is dark.
      const double paper = img.at(c - 6 * k.sx, r - 6 * k.sy);
      EXPECT_LT(img.at(c + 6 * k.sx, r + 6 * k.sy), 0.2 * paper);
      EXPECT_GT(img.at(c + 6 * k.sx, r - 6 * k.sy), 0.9 * paper);
      EXPECT_GT(img.at(c - 6 * k.sx, r + 6 * k.sy), 0.9 * paper);
      // The patch edges pass through the point: probe along the row and the
      // column 3 pixels inside the patch.
      std::vector<double> row, col;
      for (int d = -10; d <= 10; ++d) {
        row.push_back(img.at(c + d, r + 3 * k.sy));
        col.push_back(img.at(c + 3 * k.sx, r + d));
      }
      EXPECT_NEAR(half_crossing(row, c - 10), pc, 0.25);
      EXPECT_NEAR(half_crossing(col, r - 10), pr, 0.25);
    }
  }
}

}  // namespace

namespace {

// A bar target's corner points are its outer corners: the upper-left one is
// the corner of the first bar of the first pattern.
TEST(CornerPoints, BarTargetUpperLeftPointIsTheFirstBarsCorner) {
  ScratchDir dir;
  Generated g = generate(dir, {"--kind", "bar", "--skew", "0.8", "--ppi", "800"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  GrayImage img = read_tiff(g.image_path);
  ASSERT_GT(img.width, 0);
  const double pc = g.truth.number("corner_ul", 0), pr = g.truth.number("corner_ul", 1);
  EXPECT_EQ(pc, g.truth.number("outer_ul", 0));
  EXPECT_EQ(pr, g.truth.number("outer_ul", 1));
  const int c = static_cast<int>(std::lround(pc)), r = static_cast<int>(std::lround(pr));
  std::vector<double> row, col;
  for (int d = -6; d <= 6; ++d) {
    row.push_back(img.at(c + d, r + 4));
    col.push_back(img.at(c + 4, r + d));
  }
  EXPECT_NEAR(half_crossing(row, c - 6), pc, 0.25);
  EXPECT_NEAR(half_crossing(col, r - 6), pr, 0.25);
  EXPECT_LT(img.at(c + 4, r + 4), 0.2 * img.at(c - 4, r - 4));
}

}  // namespace
