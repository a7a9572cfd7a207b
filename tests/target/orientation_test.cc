// The orientation test on rendered scans of the synthetic target in every
// orientation and file kind, the tie rule, sampling boxes outside the scan,
// and the box summation itself.
#include "target/orientation.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>

#include "base/run_state.h"
#include "support/run_state_fixture.h"
#include "support/test_images.h"
#include "target/geometry.h"
#include "target/synthetic_target.h"

namespace {

class Orientation : public RunStateFixture {
 protected:
  // Opens the rendered 8-bit scene as a file of `kind`: a 16-bit TIFF holds
  // each level times 257, a minimum-is-white one 255 less the level, so
  // that every kind shows the same scene.
  void open_scene(const std::string& kind, TestScan scan) {
    if (kind == "tiff16") {
      for (auto& v : scan.values) v = (uint16_t)(v * 257);
      open_scan("tiff16", scan);
    } else if (kind == "tiff8-min-is-white") {
      for (auto& v : scan.values) v = (uint16_t)(255 - v);
      open_scan("tiff8", scan, 0);
    } else {
      open_scan(kind, scan);
    }
  }
  // First estimates of skew and resolution, as initialize makes them.
  void estimate() {
    rs.g_patch_width = rs.g_test_pattern[1].width / 25.4;
    rs.g_patch_height = rs.g_test_pattern[1].height / 25.4;
    compute_skew_angles(rs.g_scan_orient);
  }
};

TEST_F(Orientation, WhitePatchDecidesTheCodeInEveryOrientationAndFileKind) {
  struct Case {
    short code;
    double skew;
    const char* kind;
  };
  const Case cases[] = {
      {3, 0.01, "tiff16"},
      {1, -0.02, "pgm"},
      {0, 0.015, "tiff8-min-is-white"},
      {2, -0.01, "raw"},
      {3, 0, "raw"},
      {1, 0, "tiff16"},
      {0, 0, "pgm"},
      {2, 0.02, "tiff8-min-is-white"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " code " + std::to_string(c.code));
    install_sine_target();
    Placement p;
    p.code = c.code, p.skew = c.skew, p.ppi_h = 200, p.ppi_v = 205;
    p.work_w = 560, p.work_h = 400;
    set_operator_corners(p);
    open_scene(c.kind, render_sine_scan(p));
    estimate();
    EXPECT_EQ(get_orientation(tif_, kWhitePatch), c.code);
    // The sampling square, 4/9 of the smaller side (9 mm), centred in the 12 x 9 mm patch.
    const TargetPatch& w = rs.g_test_pattern[kWhitePatch];
    EXPECT_DOUBLE_EQ(w.area_x[0], 4);
    EXPECT_DOUBLE_EQ(w.area_x[3], 8);
    EXPECT_DOUBLE_EQ(w.area_y[0], 2.5);
    EXPECT_DOUBLE_EQ(w.area_y[3], 6.5);
    close_scan();
  }
}

TEST_F(Orientation, EqualMeansGiveTheSecondHypothesis) {
  for (char direction : {0, 1}) {
    SCOPED_TRACE((int)direction);
    install_sine_target();
    Placement p;
    p.code = direction ? 0 : 3;
    p.ppi_h = p.ppi_v = 200;
    p.work_w = 560, p.work_h = 400;
    set_operator_corners(p);
    TestScan gray;
    gray.cols = rs.g_scan_cols, gray.rows = rs.g_scan_rows;
    gray.values.assign((size_t)gray.cols * gray.rows, 128);
    open_scan("raw", gray);
    estimate();
    EXPECT_EQ(get_orientation(nullptr, kWhitePatch), direction ? 2 : 1);
    close_scan();
  }
}

TEST_F(Orientation, SquareWhollyOutsideTheScanIsNotFound) {
  // A black 700 x 500 scan and corner points that put the lower-left one
  // below the scan. The upright hypothesis samples from the upper-right point
  // (inside); the upside-down one from the lower-left point.
  struct Case {
    float lower_left_row;
    short want;
  };
  for (const Case& c : {Case{700, 3},  // its square lies wholly below the scan: upright wins
                        Case{520, 1},  // its square is cut to the scan: equal means, upside down
                        Case{30000, 3}}) {
    SCOPED_TRACE(c.lower_left_row);
    install_sine_target();
    TestScan black;
    black.cols = 700, black.rows = 500;
    black.values.assign(700 * 500, 0);
    open_scan("raw", black);
    rs.g_scan_orient = 0;
    rs.g_input_test_pattern_xul = 50, rs.g_input_test_pattern_yul = 50;
    rs.g_input_test_pattern_xur = 570, rs.g_input_test_pattern_yur = 50;
    rs.g_input_test_pattern_xll = 50, rs.g_input_test_pattern_yll = c.lower_left_row;
    estimate();
    EXPECT_EQ(get_orientation(nullptr, kWhitePatch), c.want);
    close_scan();
  }
}

TEST_F(Orientation, BoxSumCoversHalfOpenRowsAndClosedColumnsInsideTheScan) {
  TestScan scan;
  scan.cols = 4, scan.rows = 3;
  for (uint16_t v = 1; v <= 12; v++) scan.values.push_back(v);  // row y, column x holds 4 y + x + 1
  open_scan("raw", scan);
  unsigned char buf[16];
  struct Case {
    short r0, r1, c0, c1;
    double sum;
    unsigned count;
  };
  const Case cases[] = {
      {0, 2, 1, 2, 2 + 3 + 6 + 7, 4},  // rows 0-1, columns 1-2
      {1, 1, 0, 3, 0, 0},              // empty row range
      {0, 3, 2, 1, 0, 0},              // last column before the first
      {-5, 1, -3, 0, 1, 1},            // cut to the scan: only (0, 0)
      {2, 99, 3, 9000, 12, 1},         // cut to the scan: only (3, 2)
      {-9, -1, 0, 3, 0, 0},            // wholly above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r0) + ".." + std::to_string(c.r1) + " x " + std::to_string(c.c0) +
                 ".." + std::to_string(c.c1));
    double sum = 0.5;
    unsigned count = 1;
    do_white_patch(buf, nullptr, &sum, &count, c.r0, c.r1, c.c0, c.c1);
    EXPECT_EQ(sum, 0.5 + c.sum);  // adds to the running values
    EXPECT_EQ(count, 1 + c.count);
  }
}

}  // namespace
