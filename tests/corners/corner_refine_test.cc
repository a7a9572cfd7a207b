// Corner refinement on small scans written to disk as 8-bit PGM or 16-bit
// TIFF and read back through the program's row reader.
#include "corners/corner_refine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/run_state.h"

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

// Sets up the run state as the inputs stage leaves it for an open scan file
// at 500 ppi with corner patches 0.2 inch square (windows of 30 pixels).
class CornerRefine : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { finish(); }

  // A fresh run state; start() after finish() begins another case.
  void start() {
    reset_run_state();
    rs.g_ppi_horz = rs.g_ppi_vert = 500;
    rs.g_patch_width = rs.g_patch_height = 0.2;
    rs.g_photometric = 1;
    path_ = (std::filesystem::temp_directory_path() /
             ("corner_refine_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
  }
  void finish() {
    if (tif_) TIFFClose(tif_);
    tif_ = nullptr;
    if (rs.g_scan_image_file_id > 0) close(rs.g_scan_image_file_id);
    rs.g_scan_image_file_id = 0;
    std::remove(path_.c_str());
  }

  void open_scan(const Scan& s, int bits) {
    rs.g_scan_cols = s.cols;
    rs.g_scan_rows = s.rows;
    rs.g_bps = (unsigned short)bits;
    rs.g_bytes_per_pixel = bits / 8;
    rs.g_max_pixel_value = (1 << bits) - 1;
    if (bits == 8)
      open_pgm(s);
    else
      open_tiff16(s);
  }

  void set_points(float xul, float yul, float xur, float yur, float xll, float yll) {
    rs.g_input_test_pattern_xul = xul;
    rs.g_input_test_pattern_yul = yul;
    rs.g_input_test_pattern_xur = xur;
    rs.g_input_test_pattern_yur = yur;
    rs.g_input_test_pattern_xll = xll;
    rs.g_input_test_pattern_yll = yll;
  }

  void refine() { refine_corner_coords(tif_); }

 private:
  void open_pgm(const Scan& s) {
    std::string header = "P5\n" + std::to_string(s.cols) + " " + std::to_string(s.rows) + "\n255\n";
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(header.c_str(), f);
    for (int value : s.v) std::fputc(value, f);
    std::fclose(f);
    rs.g_pgm = 1;
    rs.g_scan_header = (unsigned)header.size();
    rs.g_scan_image_file_id = open(path_.c_str(), O_RDONLY);
    ASSERT_GT(rs.g_scan_image_file_id, 0);
  }

  void open_tiff16(const Scan& s) {
    TIFF* out = TIFFOpen(path_.c_str(), "w");
    ASSERT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, (uint32_t)s.cols);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, (uint32_t)s.rows);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<uint16_t> line(s.cols);
    for (int y = 0; y < s.rows; ++y) {
      for (int x = 0; x < s.cols; ++x) line[x] = (uint16_t)(s.v[(size_t)y * s.cols + x] * 257);
      ASSERT_EQ(TIFFWriteScanline(out, line.data(), (uint32_t)y, 0), 1);
    }
    TIFFClose(out);
    tif_ = TIFFOpen(path_.c_str(), "r");
    ASSERT_NE(tif_, nullptr);
  }

  std::string path_;
  TIFF* tif_ = nullptr;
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

}  // namespace

TEST_F(CornerRefine, ThreeCornersFoundIn8And16BitScans) {
  struct Entry {
    const char* what;
    float xul, yul, xur, yur, xll, yll;
  };
  // Twelve pixels toward the target's middle the window still holds seven
  // columns and rows of each patch, thanks to its five extra pixels.
  const Entry entries[] = {{"close to the corners", 118, 83, 162.3f, 78, 119, 112},
                           {"twelve pixels inside", 132, 92, 148, 92, 132, 98}};
  for (int bits : {8, 16}) {
    for (const Entry& e : entries) {
      SCOPED_TRACE(std::to_string(bits) + " bits, " + e.what);
      finish();
      start();
      open_scan(three_patch_scan(), bits);
      set_points(e.xul, e.yul, e.xur, e.yur, e.xll, e.yll);
      refine();
      EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xul, 120.5f);
      EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yul, 80.5f);
      // Counted from the window's right end and bottom end respectively.
      EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xur, 159.5f);
      EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yur, 80.5f);
      EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xll, 120.5f);
      EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yll, 109.5f);
      EXPECT_EQ(rs.g_UL_auto_crnr_err + rs.g_UR_auto_crnr_err + rs.g_LL_auto_crnr_err, 0);
    }
  }
}

TEST_F(CornerRefine, WindowsCutByTheScanEdgeStillFindTheirCorner) {
  // Patches touching the left, right and bottom edges closer than half a
  // window; the 16-bit rows leave no slack past their last sample.
  Scan s(200, 150);
  s.fill(0, 0, 10, 80, kDark);
  s.fill(190, 0, 199, 80, kDark);
  s.fill(0, 143, 120, 149, kDark);
  open_scan(s, 16);
  set_points(12, 82, 192, 78, 119, 145);
  refine();
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xul, 10.5f);
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yul, 80.5f);
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xur, 189.5f);
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yur, 80.5f);
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_xll, 120.5f);
  EXPECT_FLOAT_EQ(rs.g_input_test_pattern_yll, 142.5f);
  EXPECT_EQ(rs.g_UL_auto_crnr_err + rs.g_UR_auto_crnr_err + rs.g_LL_auto_crnr_err, 0);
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
    set_points(100.4f, 200.6f, 162.3f, 78, 100.4f, 200.6f);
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
  set_points(118.2f, 83, 162.3f, 78, 119, 112);
  refine();
  EXPECT_EQ(rs.g_input_test_pattern_xul, 118.0f);
  EXPECT_EQ(rs.g_UL_auto_crnr_err + rs.g_UR_auto_crnr_err + rs.g_LL_auto_crnr_err, 3);
}
