// Measuring areas: margins in millimetres and the 3-pixel floor, the pixel
// corners, and the outline drawn into the diagnostic copy.
#include "target/patch_boundaries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/rounding.h"
#include "base/run_state.h"
#include "support/run_state_fixture.h"

namespace {

class PatchBoundaries : public RunStateFixture {
 protected:
  void SetUp() override {
    RunStateFixture::SetUp();
    rs.g_ppi_horz = rs.g_ppi_vert = 500;
    // This is the value the geometry uses in place of a zero skew; over a few hundred pixels it
    // shifts a point by far less than a rounding step.
    rs.g_skew_avg = 0.000001;
    rs.g_test_pattern_xul = 40.3f, rs.g_test_pattern_yul = 20.6f;
  }
  // The run state owns the zeroed record, and the returned reference is valid until that is freed.
  // A second call overwrites the pointer without freeing it, so loops must call free_run_state
  // between rounds.
  TargetPatch& one_patch(double x, double y, double w, double h) {
    rs.g_test_pattern = (TargetPatch*)calloc(1, sizeof(TargetPatch));
    rs.g_number_of_patches = 1;
    TargetPatch& p = rs.g_test_pattern[0];
    p.x = x, p.y = y, p.width = w, p.height = h;
    return p;
  }
};

TEST_F(PatchBoundaries, MarginsAreTenPercentButAtLeastThreePixels) {
  const double floor_mm = 3 * 25.4 / 500;  // 0.1524 mm
  struct Case {
    double w, h, mx, my;
  };
  // A 10 mm side gives a 1 mm margin, but a 1 mm side would give 0.1 mm, less than three pixels,
  // and takes 0.1524 mm instead. With no size at all the margins cross: left becomes 5.1524 and
  // right 4.8476.
  for (const Case& c :
       {Case{10, 20, 1, 2}, Case{1, 20, floor_mm, 2}, Case{0, 0, floor_mm, floor_mm}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    TargetPatch& p = one_patch(5, 7, c.w, c.h);
    compute_patch_boundaries();
    const double left = 5 + c.mx, right = 5 + c.w - c.mx, top = 7 + c.my, bottom = 7 + c.h - c.my;
    // Corners run upper left, upper right, lower left, lower right, and the pixel arrays keep the
    // same order.
    const double want_x[4] = {left, right, left, right}, want_y[4] = {top, top, bottom, bottom};
    for (int j = 0; j < 4; j++) {
      EXPECT_NEAR(p.area_x[j], want_x[j], 1e-12) << j;
      EXPECT_NEAR(p.area_y[j], want_y[j], 1e-12) << j;
    }
    free_run_state();
  }
}

TEST_F(PatchBoundaries, PixelCornersAtNegligibleSkewAreScaledMillimetresPlusTheOuterCorner) {
  // The ten percent margins are 1 mm across and 2 mm down, so the area starts at 12.2 + 1 and 3.3
  // + 2 and ends at 22.2 - 1 and 23.3 - 2.
  TargetPatch& p = one_patch(12.2, 3.3, 10, 20);
  compute_patch_boundaries();
  // Area 13.2..21.2 x 5.3..21.3 mm at 500/25.4 pixels per mm, plus (40.3, 20.6).
  const int want_col[4] = {NINT(13.2 / 25.4 * 500 + 40.3), NINT(21.2 / 25.4 * 500 + 40.3),
                           NINT(13.2 / 25.4 * 500 + 40.3), NINT(21.2 / 25.4 * 500 + 40.3)};
  const int want_row[4] = {NINT(5.3 / 25.4 * 500 + 20.6), NINT(5.3 / 25.4 * 500 + 20.6),
                           NINT(21.3 / 25.4 * 500 + 20.6), NINT(21.3 / 25.4 * 500 + 20.6)};
  // The expected values use the same rounding macro as the program, so two of them are pinned to
  // plain numbers.
  EXPECT_EQ(want_col[0], 300);  // 259.84 + 40.3 = 300.14
  EXPECT_EQ(want_row[2], 440);  // 419.29 + 20.6 = 439.89
  for (int j = 0; j < 4; j++) {
    EXPECT_EQ(p.area_col[j], want_col[j]) << j;
    EXPECT_EQ(p.area_row[j], want_row[j]) << j;
  }
}

TEST_F(PatchBoundaries, ZeroSizeCornerRecordGetsASixPixelSquareAroundItsPoint) {
  TargetPatch& p = one_patch(25.4, 25.4, 0, 0);  // 500 pixels from the outer corner
  rs.g_test_pattern_xul = rs.g_test_pattern_yul = 0;
  compute_patch_boundaries();
  // Three pixels are added to the left edge and taken from the right: 500 + 3 and 500 - 3.
  EXPECT_EQ(p.area_col[0], 503);  // left and right exchanged
  EXPECT_EQ(p.area_col[1], 497);
  EXPECT_EQ(p.area_row[0], 503);
  EXPECT_EQ(p.area_row[2], 497);
}

TEST_F(PatchBoundaries, OptionDDrawsEachAreaAsAClosedOutline) {
  // Ten percent of 3 x 2 mm is below 0.75 mm, so the three-pixel floor decides both margins.
  one_patch(1, 1, 3, 2);
  rs.g_ppi_horz = rs.g_ppi_vert = 25.4 * 4;  // 4 pixels per mm
  rs.g_test_pattern_xul = rs.g_test_pattern_yul = 0;
  rs.g_debug = 1;
  rs.g_total_image_width = rs.g_total_image_height = 20;
  std::vector<unsigned char> copy(400, 100);
  rs.g_image_array_modified = copy.data();
  compute_patch_boundaries();
  // Margins of 3 pixels (0.75 mm): area 1.75..3.25 x 1.75..2.25 mm -> columns 7..13, rows 7..9.
  const TargetPatch& p = rs.g_test_pattern[0];
  EXPECT_EQ(p.area_col[0], 7);
  EXPECT_EQ(p.area_col[3], 13);
  EXPECT_EQ(p.area_row[0], 7);
  EXPECT_EQ(p.area_row[3], 9);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) {
      // Only the border of the area may turn black; in row 8, columns 8 to 12 must keep their 100.
      const bool edge =
          (x >= 7 && x <= 13 && (y == 7 || y == 9)) || (y >= 7 && y <= 9 && (x == 7 || x == 13));
      EXPECT_EQ(copy[y * 20 + x], edge ? 0 : 100) << x << "," << y;
    }
  // The pixels belong to the local vector, so the run state must let go of the pointer before the
  // vector is destroyed.
  rs.g_image_array_modified = nullptr;
}

}  // namespace
