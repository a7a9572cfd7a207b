// Corner refinement on small scans written to disk as 8-bit PGM or 16-bit
// TIFF and read back through the program's row reader.
#include "corners/corner_refine.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <limits>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "support/run_state_fixture.h"
#include "support/test_images.h"

namespace {

const int kLight = 230;
const int kDark = 20;

// An 8-bit scan; 16-bit files store every value times 257.
struct Scan {
  int cols, rows;
  std::vector<int> v;
  Scan(int c, int r) : cols(c), rows(r), v((size_t)c * r, kLight) {}
  void fill(int x0, int y0, int x1, int y1, int value) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) v[(size_t)y * cols + x] = value;
  }
};

// The three points the operator entered, or the corners they refine to.
struct Points {
  float xul, yul, xur, yur, xll, yll;
};

// Sets up the run state as the inputs stage leaves it for an open scan file
// at 500 ppi with corner patches 0.2 inch square (windows of 30 pixels).
class CornerRefine : public RunStateFixture {
 protected:
  void SetUp() override {
    RunStateFixture::SetUp();
    start();
  }

  // The run state of a fresh case; start() after finish() begins another.
  void start() {
    rs.g_ppi_horz = rs.g_ppi_vert = 500;
    rs.g_patch_width = rs.g_patch_height = 0.2;
    rs.g_photometric = 1;
  }
  void finish() {
    close_scan();
    reset_run_state();
  }

  // Writes the scan as an 8-bit PGM or a 16-bit TIFF and opens it as the
  // inputs stage does.
  void open_scan(const Scan& s, int bits) {
    TestScan scan;
    scan.cols = (unsigned)s.cols;
    scan.rows = (unsigned)s.rows;
    for (int value : s.v) scan.values.push_back((uint16_t)(bits == 8 ? value : value * 257));
    RunStateFixture::open_scan(bits == 8 ? "pgm" : "tiff16", scan);
  }

  void set_points(const Points& p) {
    rs.g_input_test_pattern_xul = p.xul;
    rs.g_input_test_pattern_yul = p.yul;
    rs.g_input_test_pattern_xur = p.xur;
    rs.g_input_test_pattern_yur = p.yur;
    rs.g_input_test_pattern_xll = p.xll;
    rs.g_input_test_pattern_yll = p.yll;
  }

  void refine() { refine_corner_coords(tif_); }
};

// Upper-left patch ending at column 120, row 80; upper-right patch starting
// at column 160 and ending at row 80; lower-left patch ending at column 120
// and starting at row 110.
Scan three_patch_scan() {
  Scan s(200, 150);
  s.fill(0, 0, 120, 80, kDark);
  s.fill(160, 0, 199, 80, kDark);
  s.fill(0, 110, 120, 149, kDark);
  return s;
}

// Patches touching the left, right and bottom edges closer than half a
// window; the 16-bit rows leave no slack past their last sample.
Scan edge_patch_scan() {
  Scan s(200, 150);
  s.fill(0, 0, 10, 80, kDark);
  s.fill(190, 0, 199, 80, kDark);
  s.fill(0, 143, 120, 149, kDark);
  return s;
}

}  // namespace

TEST_F(CornerRefine, ThreeCornersFoundIn8And16BitScans) {
  struct Case {
    const char* what;
    Scan scan;
    int bits;
    Points entered, want;
  };
  // The upper-right corner is counted from the window's right end, the
  // lower-left one from its bottom end.
  const Points three = {120.5f, 80.5f, 159.5f, 80.5f, 120.5f, 109.5f};
  // Twelve pixels toward the target's middle the window still holds seven
  // columns and rows of each patch, thanks to its five extra pixels.
  const Points close = {118, 83, 162.3f, 78, 119, 112}, inside = {132, 92, 148, 92, 132, 98};
  const Case cases[] = {
      {"8 bits, close to the corners", three_patch_scan(), 8, close, three},
      {"8 bits, twelve pixels inside", three_patch_scan(), 8, inside, three},
      {"16 bits, close to the corners", three_patch_scan(), 16, close, three},
      {"16 bits, twelve pixels inside", three_patch_scan(), 16, inside, three},
      {"16 bits, windows cut by the scan edge", edge_patch_scan(), 16,
       {12, 82, 192, 78, 119, 145}, {10.5f, 80.5f, 189.5f, 80.5f, 120.5f, 142.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    finish();
    start();
    open_scan(c.scan, c.bits);
    set_points(c.entered);
    refine();
    EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xul, c.want.xul);
    EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yul, c.want.yul);
    EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xur, c.want.xur);
    EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yur, c.want.yur);
    EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xll, c.want.xll);
    EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yll, c.want.yll);
    EXPECT_EQ(rs.g_UL_auto_crnr_err + rs.g_UR_auto_crnr_err + rs.g_LL_auto_crnr_err, 0);
  }
}

TEST_F(CornerRefine, UnrefinablePointIsRoundedAndFlagged) {
  // The upper-left and lower-left points are both entered at (100.4, 200.6).
  // In the tall scan their windows show only a slope whose edge starts at the
  // third column; the short scan ends above their windows.
  for (int rows : {250, 150}) {
    SCOPED_TRACE(rows);
    finish();
    start();
    Scan s(200, rows);
    s.fill(160, 0, 199, 80, kDark);
    if (rows == 250) {
      const int slope[] = {80, 78, 76, 64, 52, 40, 28};
      for (int x = 0; x < 7; ++x) s.fill(80 + x, 150, 80 + x, 249, slope[x]);
      s.fill(87, 150, 199, 249, 8);
    }
    open_scan(s, 8);
    set_points({100.4f, 200.6f, 162.3f, 78, 100.4f, 200.6f});
    refine();
    EXPECT_EQ(rs.g_input_test_pattern_xul, 100.0f);
    EXPECT_EQ(rs.g_input_test_pattern_yul, 201.0f);
    EXPECT_EQ(rs.g_input_test_pattern_xll, 100.0f);
    EXPECT_EQ(rs.g_input_test_pattern_yll, 201.0f);
    EXPECT_EQ(rs.g_UL_auto_crnr_err, 1);
    EXPECT_EQ(rs.g_LL_auto_crnr_err, 1);
    EXPECT_EQ(rs.g_UR_auto_crnr_err, 0);
    EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xur, 159.5f);
  }
}

TEST_F(CornerRefine, UnusableWindowSizeFlagsEveryCorner) {
  // Inner corners as far apart as the target is wide give no resolution.
  open_scan(three_patch_scan(), 8);
  rs.g_ppi_horz = std::numeric_limits<double>::infinity();
  set_points({118.2f, 83, 162.3f, 78, 119, 112});
  refine();
  EXPECT_EQ(rs.g_input_test_pattern_xul, 118.0f);
  EXPECT_EQ(rs.g_UL_auto_crnr_err + rs.g_UR_auto_crnr_err + rs.g_LL_auto_crnr_err, 3);
}
