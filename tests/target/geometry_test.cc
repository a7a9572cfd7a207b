// Target geometry on constructed corner sets: angles, the first
// and the exact skew and resolution, outer corners in every orientation, the
// completeness check, the bar target's code and the per-patch limits.
#include "target/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/run_state.h"
#include "base/units.h"
#include "support/child_run.h"
#include "support/run_state_fixture.h"
#include "target/synthetic_target.h"

namespace {

class Geometry : public RunStateFixture {};

// The expected sign is that of ax * by - ay * bx: (1, 0) to (1, 1) gives +1 and so a positive
// angle, (0, 1) to (1, 0) gives -1 and a negative one. Opposite vectors must come out as +pi, not
// -pi, and (3, 4) to (6, 8) shows that length plays no part.
TEST(AngleBetweenVectors, SignFollowsTheTurnFromAToB) {
  struct Case {
    double ax, ay, bx, by, want;
  };
  for (const Case& c :
       {Case{1, 0, 1, 1, kPi / 4}, Case{1, 0, 1, -1, -kPi / 4}, Case{0, 1, 1, 0, -kPi / 2},
        Case{0, -1, 1, 0, kPi / 2}, Case{1, 0, -1, 0, kPi}, Case{3, 4, 6, 8, 0}}) {
    SCOPED_TRACE(std::to_string(c.ax) + "," + std::to_string(c.ay) + " to " + std::to_string(c.bx) +
                 "," + std::to_string(c.by));
    EXPECT_NEAR(angle_between_vectors(c.ax, c.ay, c.bx, c.by), c.want, 1e-12);
  }
}

TEST_F(Geometry, FirstSkewEstimateFromTheCornerPoints) {
  install_sine_target();
  rs.g_patch_width = rs.g_patch_height = 8 / 25.4;
  struct Case {
    double theta, want_avg;
  };
  for (const Case& c : {Case{0, 0.000001}, Case{0.03, 0.03}, Case{-0.05, -0.05}}) {
    SCOPED_TRACE(c.theta);
    // The upper-right point is a side of length d turned by theta, the lower-left one a
    // perpendicular side of length e turned by the same angle, so both sides must report the same
    // skew. As y counts downward, a positive theta lowers the right-hand end.
    const float x0 = 100, y0 = 120, d = 520, e = 283;
    rs.g_input_test_pattern_xul = x0, rs.g_input_test_pattern_yul = y0;
    rs.g_input_test_pattern_xur = (float)(x0 + d * std::cos(c.theta));
    rs.g_input_test_pattern_yur = (float)(y0 + d * std::sin(c.theta));
    rs.g_input_test_pattern_xll = (float)(x0 - e * std::sin(c.theta));
    rs.g_input_test_pattern_yll = (float)(y0 + e * std::cos(c.theta));
    compute_skew_angles(0);
    EXPECT_NEAR(rs.g_skew_horz, c.theta, 1e-6);
    EXPECT_NEAR(rs.g_skew_vert, c.theta, 1e-6);
    // The tolerance used below would accept 0 as well, so the tiny value that stands in for an
    // exactly zero skew is compared exactly here.
    if (c.theta == 0) {
      EXPECT_EQ(rs.g_skew_avg, 0.000001);
    }
    EXPECT_NEAR(rs.g_skew_avg, c.want_avg, 1e-6);
    // approx_ppi ran: inner distance over the target size less two corner patches.
    EXPECT_NEAR(rs.g_ppi_horz, d / (60 / 25.4 - 2 * 8 / 25.4), 1e-3);
    // 40 mm less two 8 mm patches leaves 24 mm or 0.945 inch, so 283 pixels give about 299.5 ppi.
    // Across, 520 pixels over 44 mm give about 300.2 ppi.
    EXPECT_NEAR(rs.g_ppi_vert, e / (40 / 25.4 - 2 * 8 / 25.4), 1e-3);
  }
}

TEST_F(Geometry, ResolutionClassNeedsBothResolutionsAbove750AfterTruncation) {
  rs.g_target_width = rs.g_target_height = 2;  // inches; no corner patches
  struct Case {
    double horz, vert;
    short direction;
    int want;
  };
  // Each resolution loses its fraction before it is held against 750: 750.9 counts as 750 and
  // keeps class 500 even beside 900, while 751 passes. The last case shows that 1200 on one axis
  // does not make up for 500 on the other.
  for (const Case& c : {Case{750.9, 900, 0, 500}, Case{900, 750.9, 0, 500}, Case{751, 751, 0, 1000},
                        Case{751, 751, 1, 1000}, Case{500, 1200, 1, 500}}) {
    SCOPED_TRACE(std::to_string(c.horz) + " x " + std::to_string(c.vert));
    // Direction 1 measures the horizontal resolution along the scan's columns.
    const double along_row = c.direction ? c.vert : c.horz,
                 along_col = c.direction ? c.horz : c.vert;
    // Over 2 inches, 750.9 ppi puts the points 1501.8 pixels apart. The coordinates are stored as
    // float, hence the tolerance of 1e-3 on the results.
    rs.g_input_test_pattern_xul = 10, rs.g_input_test_pattern_yul = 10;
    rs.g_input_test_pattern_xur = (float)(10 + 2 * along_row), rs.g_input_test_pattern_yur = 10;
    rs.g_input_test_pattern_xll = 10, rs.g_input_test_pattern_yll = (float)(10 + 2 * along_col);
    approx_ppi(c.direction);
    EXPECT_NEAR(rs.g_ppi_horz, c.horz, 1e-3);
    EXPECT_NEAR(rs.g_ppi_vert, c.vert, 1e-3);
    EXPECT_EQ(rs.g_target_res, c.want);
  }
}

TEST_F(Geometry, UndefinedResolutionIsClass500) {
  // Corner patches as wide as half the target and coinciding corner points: 0 / 0.
  rs.g_target_width = rs.g_target_height = 2;
  rs.g_patch_width = rs.g_patch_height = 1;
  rs.g_input_test_pattern_xul = rs.g_input_test_pattern_xur = rs.g_input_test_pattern_xll = 10;
  rs.g_input_test_pattern_yul = rs.g_input_test_pattern_yur = rs.g_input_test_pattern_yll = 10;
  approx_ppi(0);
  EXPECT_TRUE(std::isnan(rs.g_ppi_horz));
  EXPECT_EQ(rs.g_target_res, 500);
  rs.g_input_test_pattern_xur = 1e30f;  // infinite horizontal resolution, NaN vertical
  approx_ppi(0);
  EXPECT_EQ(rs.g_target_res, 500);
}

TEST_F(Geometry, ExactSkewResolutionAndOuterCornersInEveryOrientation) {
  struct Scenario {
    double skew, ppi_h, ppi_v;
  };
  for (const Scenario sc :
       {Scenario{0.02, 300, 300}, Scenario{-0.013, 1010, 1010}, Scenario{0, 300, 330}}) {
    for (short code : {0, 1, 2, 3}) {
      SCOPED_TRACE("code " + std::to_string(code) + " skew " + std::to_string(sc.skew) + " ppi " +
                   std::to_string(sc.ppi_h) + " x " + std::to_string(sc.ppi_v));
      install_sine_target();
      Placement p;
      p.code = code, p.skew = sc.skew, p.ppi_h = sc.ppi_h, p.ppi_v = sc.ppi_v;
      // The working frame has to hold the largest scenario: at 1010 ppi the 60 x 40 mm target
      // covers about 2386 x 1591 pixels.
      p.work_w = 2600, p.work_h = 1700;
      set_operator_corners(p);
      // The patch size in inches must be set before the first estimate, which takes two corner
      // patches off the target size. Installing the target fills in only the millimetre sizes of
      // the single patches.
      rs.g_patch_width = rs.g_patch_height = 8 / 25.4;
      // The order matters: the first call estimates skew and resolution from the three corner
      // points, the second refines them for the given code, and the third moves from the inner
      // corners to the outer ones.
      compute_skew_angles(rs.g_scan_orient);
      compute_correct_skews(code);
      internal_to_external_corners(code);
      EXPECT_NEAR(rs.g_skew_avg, sc.skew == 0 ? 0.000001 : sc.skew, 2e-6);
      EXPECT_NEAR(rs.g_ppi_horz, sc.ppi_h, 0.02);
      EXPECT_NEAR(rs.g_ppi_vert, sc.ppi_v, 0.02);
      EXPECT_EQ(rs.g_target_res, sc.ppi_h > 750 ? 1000 : 500);
      // The scan's lower-left, upper-left, upper-right and lower-right outer
      // corners are target corners code, code + 1, code + 2 and code + 3.
      const float* got[4][2] = {{&rs.g_test_pattern_xll, &rs.g_test_pattern_yll},
                                {&rs.g_test_pattern_xul, &rs.g_test_pattern_yul},
                                {&rs.g_test_pattern_xur, &rs.g_test_pattern_yur},
                                {&rs.g_test_pattern_xlr, &rs.g_test_pattern_ylr}};
      for (int i = 0; i < 4; i++) {
        double X, Y, x, y;
        // With code 3 the scan's lower-left corner (i = 0) is target corner 3 and its upper-left
        // is (3 + 1) % 4 = 0, an upright target. With code 0 the upper-left of the scan shows
        // target corner 1, the upper-right one of the target.
        target_corner((code + i) % 4, &X, &Y);
        scan_point(p, X, Y, &x, &y);
        EXPECT_NEAR(*got[i][0], x, 0.05) << "corner " << i;
        EXPECT_NEAR(*got[i][1], y, 0.05) << "corner " << i;
      }
      free_run_state();
    }
  }
}

// A bar target upright at 254 ppi (10 pixels per mm): the corner points are
// the outer corners, 600 x 400 pixels apart.
void place_bar_target(float x0, float y0, unsigned cols, unsigned rows) {
  // Bar targets have corner records of zero size, so inner and outer corners coincide and the
  // points need no patch offset. Orientation and rotation are reset to 0 here; a test that wants
  // other values must set them after this call.
  install_bar_target();
  rs.g_input_test_pattern_xul = x0, rs.g_input_test_pattern_yul = y0;
  rs.g_input_test_pattern_xur = x0 + 600, rs.g_input_test_pattern_yur = y0;
  rs.g_input_test_pattern_xll = x0, rs.g_input_test_pattern_yll = y0 + 400;
  rs.g_scan_cols = cols, rs.g_scan_rows = rows;
  rs.g_scan_orient = 0;
  rs.g_upright = 0;
}

TEST_F(Geometry, BarTargetCodeComesFromDirectionAndRotation) {
  struct Case {
    char direction;
    int upright;
    short want;
  };
  // Direction 0 leads to code 3 or 1 and direction 1 to code 0 or 2; the rotation picks one of the
  // pair. Note that +90 sides with 0 in direction 0 but with 180 in direction 1.
  for (const Case& c : {Case{0, 0, 3}, Case{0, 90, 3}, Case{0, -90, 1}, Case{0, 180, 1},
                        Case{1, 0, 0}, Case{1, -90, 0}, Case{1, 90, 2}, Case{1, 180, 2}}) {
    SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.upright));
    // The target spans columns 700 to 1300 and rows 700 to 1100, far inside the scan, so the
    // completeness check cannot end the test program.
    place_bar_target(700, 700, 2000, 2000);
    rs.g_scan_orient = c.direction;
    rs.g_upright = c.upright;
    // A null TIFF is enough, because the code of a bar target follows from the two settings above
    // and no white patch has to be sampled.
    EXPECT_EQ(initialize("bars.txt", 0, nullptr), c.want);
    free_run_state();
  }
}

TEST_F(Geometry, InitializeSetsWindowFrequenciesAndLimitsOfMeasuredPatchesOnly) {
  place_bar_target(50, 40, 700, 500);
  rs.g_obj_img_scale = 2;
  rs.g_compare_userset = 1;
  rs.g_image_array = &rs;  // stale pointers of a previous run are cleared
  EXPECT_EQ(initialize("bars.txt", 0, nullptr), 3);
  EXPECT_EQ(rs.g_image_array, nullptr);
  EXPECT_EQ(rs.g_input_column_start, 0);
  EXPECT_EQ(rs.g_input_last_column, 699);
  EXPECT_EQ(rs.g_input_width, 700);
  EXPECT_EQ(rs.g_input_width_mo, 699);
  EXPECT_EQ(rs.g_input_last_row, 499);
  EXPECT_EQ(rs.g_input_height, 500);
  EXPECT_NEAR(rs.g_ppi_horz, 254, 1e-3);
  EXPECT_NEAR(rs.g_ppi_vert, 254, 1e-3);
  EXPECT_EQ(rs.g_skew_avg, 0.000001);
  EXPECT_EQ(rs.g_orig_test_pattern_xlr, rs.g_test_pattern_xlr);
  // The fourth corner is not given but derived from the other three: 50 + 600 = 650 across and 40
  // + 400 = 440 down.
  EXPECT_NEAR(rs.g_test_pattern_xlr, 650, 1e-3);
  EXPECT_NEAR(rs.g_test_pattern_ylr, 440, 1e-3);
  // Bar patch B2: 4 cycles/mm at scale 2 -> 8 cycles/mm; CTF limit at 500 ppi.
  const TargetPatch& b2 = rs.g_test_pattern[1];
  EXPECT_NEAR(b2.image_frequency, 8, 1e-9);
  // The quadratic gives about 0.408 at 8 cycles/mm but 0.713 at the unscaled 4, so this also
  // proves that the scale is applied before the limit is worked out.
  EXPECT_NEAR(b2.spec_low, 1.02774 - 0.0799095 * 8 + 0.000304105 * 64, 1e-9);
  EXPECT_EQ(b2.spec_high, 1.05);
  EXPECT_EQ(rs.g_test_pattern[2].image_frequency, 0);  // corner records get nothing
  EXPECT_EQ(rs.g_test_pattern[2].spec_high, 0);
}

// Runs initialize in a child process with the report file open; the child
// ends with status 255 when the program quits.
class Completeness : public Geometry {
 protected:
  void SetUp() override {
    Geometry::SetUp();
    strcpy(rs.image_filename, "scan.tif");
  }
  // The child works on the run state the test has prepared, while its own changes are lost when it
  // ends. That lets a test call this repeatedly on one installed target, and keeps a quitting
  // program from taking the test runner with it.
  RunResult run_initialize() {
    return run_in_child(dir_, [] {
      rs.g_mtfout = fopen("MTFOUT.txt", "w");
      initialize("bars.txt", 0, nullptr);
    });
  }
  bool quits() { return run_initialize().status == 255; }
};

TEST_F(Completeness, FiveDirectionsOfBorderAroundTheScan) {
  struct Case {
    float x0, y0;
    unsigned cols, rows;
    bool quit;
  };
  // Corners may lie up to five pixels outside the scan. The limits differ in kind: exactly -5
  // still passes on the left and top, whereas exactly cols + 5 or rows + 5 already quits on the
  // right and bottom.
  const Case cases[] = {
      {-5.0f, 10, 700, 500, false}, {-5.01f, 10, 700, 500, true},  // left
      {10, -5.0f, 700, 500, false}, {10, -5.01f, 700, 500, true},  // top
      {100, 10, 695, 500, true},    {100, 10, 696, 500, false},    // right: x 700 >= 695 + 5
      {100, 95, 700, 491, false},   {100, 95, 700, 490, true},     // bottom: y 495 >= 490 + 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " in " +
                 std::to_string(c.cols) + " x " + std::to_string(c.rows));
    place_bar_target(c.x0, c.y0, c.cols, c.rows);
    EXPECT_EQ(quits(), c.quit);
    free_run_state();
  }
}

TEST_F(Completeness, QuitMessageGoesToStdoutAndTheReport) {
  // Column -20 is beyond the five-pixel allowance. The right-hand corners in the expected text
  // follow as -20 + 600 = 580 and the lower ones as 10 + 400 = 410.
  place_bar_target(-20, 10, 700, 500);
  const RunResult r = run_initialize();
  ASSERT_EQ(r.status, 255);
  const std::string want =
      "\nImage input file name = \tscan.tif\n"
      "Data input file name = \t\tbars.txt\n"
      "\nInput coordinates of INNER CORNERS of sine image:\n"
      "UpperLeftCol =\t\t-20\t   UpperLeftRow =\t10\n"
      "UpperRightCol =\t\t580\t  UpperRightRow =\t10\n"
      "LowerLeftCol =\t\t-20\t   LowerLeftRow =\t410\n"
      "\nCalculated coordinates of OUTER CORNERS of sine image:\n"
      "\nUpperLeftCol =\t\t-20.0\t   UpperLeftRow =\t10.0\n"
      "UpperRightCol =\t\t580.0\t   UpperRightRow =\t10.0\n"
      "LowerLeftCol =\t\t-20.0\t   LowerLeftRow =\t410.0\n"
      "LowerRightCol =\t\t580.0\t   LowerRightRow =\t410.0\n"
      "\nQUITTING! Complete Sine Target not imaged or Wrong Orientation.\n"
      "         End of Report for scan.tif\n" +
      std::string(80, '*') + "\n\n\n";
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.report, want);
}

TEST_F(Completeness, PatchAtNegativeXTurnsTheCheckOffButNotForUndefinedCorners) {
  place_bar_target(-200, 10, 700, 500);
  // The left edge at -200 would normally quit; a negative patch position alone must suppress that.
  rs.g_test_pattern[0].x = -3;
  EXPECT_FALSE(quits());
  // Three identical corner points give no resolution and no corners at all.
  rs.g_input_test_pattern_xur = rs.g_input_test_pattern_xll = -200;
  rs.g_input_test_pattern_yur = rs.g_input_test_pattern_yll = 10;
  // The negative patch position is still in force, so this quit comes from the undefined corners
  // and not from the border check.
  EXPECT_TRUE(quits());
}

}  // namespace
