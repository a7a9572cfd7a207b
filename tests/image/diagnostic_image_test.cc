// The diagnostic image: the line painter and its clipping, and the written
// palette TIFF read back the way a viewer would.
#include "image/diagnostic_image.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <set>
#include <utility>

#include "base/run_state.h"
#include "support/scoped_chdir.h"
#include "support/scratch_dir.h"
#include "image/image_loading.h"
#include "base/image_memory.h"
#include "support/test_images.h"
#include "support/run_state_fixture.h"

namespace {

using Pixel = std::pair<int, int>;  // column, row

// A diagnostic copy of the given size filled with 100.
class DrawBound : public ::testing::Test {
 protected:
  void make_copy(unsigned width, unsigned height) {
    reset_run_state();
    rs.g_total_image_width = width;
    rs.g_total_image_height = height;
    copy_.assign((size_t)width * height, 100);
    rs.g_image_array_modified = copy_.data();
  }
  std::set<Pixel> painted(unsigned char value) const {
    std::set<Pixel> out;
    for (size_t i = 0; i < copy_.size(); i++)
      if (copy_[i] == value)
        out.insert({(int)(i % rs.g_total_image_width), (int)(i / rs.g_total_image_width)});
    return out;
  }
  void TearDown() override { reset_run_state(); }
  std::vector<unsigned char> copy_;
};

TEST_F(DrawBound, SteepLineStartsAtTheUpperEndAndTruncatesColumns) {
  make_copy(30, 30);
  draw_bound(10, 20, 12, 10, 0, 0);
  std::set<Pixel> want;
  for (int y = 10; y <= 20; y++) want.insert({y == 10 ? 12 : y <= 15 ? 11 : 10, y});
  EXPECT_EQ(painted(0), want);
}

TEST_F(DrawBound, DashedFlatLineLeavesOutColumnsThatAreMultiplesOfThePeriod) {
  make_copy(420, 60);
  draw_bound(100, 52, 400, 50, 255, 8);
  const std::set<Pixel> got = painted(255);
  std::set<int> columns;
  for (const Pixel& p : got) {
    EXPECT_NE(p.first % 8, 0) << p.first;
    EXPECT_GE(p.second, 50);
    EXPECT_LE(p.second, 52);
    columns.insert(p.first);
  }
  EXPECT_EQ(got.size(), 301u - 38u);  // columns 100..400 less the 38 multiples of 8 among them
  EXPECT_EQ(columns.size(), got.size());
  EXPECT_TRUE(got.count({100, 52}));
  EXPECT_TRUE(got.count({399, 50}));
}

TEST_F(DrawBound, DashedVerticalLine) {
  make_copy(10, 12);
  draw_bound(5, 9, 5, 3, 254, 2);
  EXPECT_EQ(painted(254), (std::set<Pixel>{{5, 3}, {5, 5}, {5, 7}, {5, 9}}));
}

TEST_F(DrawBound, OnlyThePartInsideTheCopyIsPainted) {
  make_copy(20, 10);
  draw_bound(-50, -50, 500, 500, 0, 0);        // steep diagonal through the copy
  draw_bound(INT_MIN, 5, INT_MAX, 5, 254, 0);  // flat line of extreme length
  draw_bound(3, INT_MIN, 3, INT_MAX, 255, 0);  // vertical line of extreme length
  draw_bound(-40, -3, -10, -30, 0, 0);         // wholly outside
  std::set<Pixel> diagonal, row5, col3;
  for (int i = 0; i < 10; i++) diagonal.insert({i, i});
  for (int x = 0; x < 20; x++) row5.insert({x, 5});
  for (int y = 0; y < 10; y++) col3.insert({3, y});
  diagonal.erase({5, 5}), diagonal.erase({3, 3});
  row5.erase({3, 5});
  EXPECT_EQ(painted(0), diagonal);
  EXPECT_EQ(painted(254), row5);
  EXPECT_EQ(painted(255), col3);
}

// Loads a scan through the real loader with option d and writes the
// diagnostic image, then reads that image back.
class DiagnosticWriter : public RunStateFixture {
 protected:
  // Scan whose pixel (x, y) is 10 + 10 y + x; operator and outer corners off the image.
  void load(unsigned cols, unsigned rows, short code, bool option_d = true) {
    scan_.cols = cols, scan_.rows = rows;
    scan_.values.clear();
    for (unsigned y = 0; y < rows; y++)
      for (unsigned x = 0; x < cols; x++)
        scan_.values.push_back((uint16_t)((10 + 10 * y + x) % 250 + 1));
    write_test_raw(dir_.file("scan.raw"), scan_, 0);
    open_test_raw(dir_.file("scan.raw"), cols, rows, 0);
    set_whole_scan_window();
    rs.g_debug = option_d;
    rs.g_diagnostic_copy = !option_d;
    rs.g_input_test_pattern_xul = rs.g_input_test_pattern_yul = -100;
    rs.g_input_test_pattern_xur = rs.g_input_test_pattern_yur = -100;
    rs.g_input_test_pattern_xll = rs.g_input_test_pattern_yll = -100;
    rs.g_test_pattern_xul = rs.g_test_pattern_yul = rs.g_test_pattern_xur = rs.g_test_pattern_yur =
        -100;
    rs.g_test_pattern_xll = rs.g_test_pattern_yll = rs.g_test_pattern_xlr = rs.g_test_pattern_ylr =
        -100;
    read_in_image(nullptr, code, "scan.raw");
  }
  // The written image as rows of values, and its tags.
  TestScan read_back() {
    TIFF* tif = TIFFOpen("scan_box.tif", "r");
    EXPECT_NE(tif, nullptr);
    TestScan out;
    if (!tif) return out;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric_);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits_);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip_);
    uint16_t *r, *g, *b;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
      for (int i = 0; i < 256; i++) map_[i] = {r[i], g[i], b[i]};
    out.cols = w, out.rows = h;
    std::vector<unsigned char> line((size_t)TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < h; y++) {
      TIFFReadScanline(tif, line.data(), y, 0);
      out.values.insert(out.values.end(), line.begin(), line.begin() + w);
    }
    TIFFClose(tif);
    return out;
  }

  ScopedChdir in_dir_{dir_.path()};
  TestScan scan_;
  uint16_t photometric_ = 0, bits_ = 0;
  uint32_t rows_per_strip_ = 0;
  std::array<std::array<uint16_t, 3>, 256> map_{};
};

TEST_F(DiagnosticWriter, ImageIsWrittenAsTheScanLiesForEveryCode) {
  for (short code : {0, 1, 2, 3}) {
    SCOPED_TRACE(code);
    load(5, 3, code);
    write_diagnostic_image(code);
    EXPECT_EQ(rs.dtif, nullptr);
    const TestScan got = read_back();
    EXPECT_EQ(got.cols, 5u);
    EXPECT_EQ(got.rows, 3u);
    EXPECT_EQ(got.values, scan_.values);
    EXPECT_EQ(photometric_, PHOTOMETRIC_PALETTE);
    EXPECT_EQ(bits_, 8);
    EXPECT_EQ(rows_per_strip_, 8192u / 5u);
    free_run_state();
    close(rs.g_scan_image_file_id), rs.g_scan_image_file_id = 0;
  }
}

// A companion's copy without option d: painted and read the way the scan
// lies, and no file written.
TEST_F(DiagnosticWriter, CopyForAHookWithoutOptionDIsReadAsTheScanLies) {
  for (short code : {0, 1, 2, 3}) {
    SCOPED_TRACE(code);
    load(5, 3, code, false);
    ASSERT_NE(rs.g_image_array_modified, nullptr);
    EXPECT_EQ(rs.g_orientation, code);
    rs.g_input_test_pattern_xul = 4, rs.g_input_test_pattern_yul = 2;  // scan (4, 2)
    finish_diagnostic_copy(code);
    std::vector<unsigned char> buf(5);
    std::vector<uint16_t> got;
    for (unsigned y = 0; y < 3; y++) {
      const unsigned char* row = diagnostic_scan_row(code, y, buf.data());
      got.insert(got.end(), row, row + 5);
    }
    std::vector<uint16_t> want = scan_.values;
    want[2 * 5 + 4] = 0;
    EXPECT_EQ(got, want);
    EXPECT_NE(access("scan_box.tif", F_OK), 0);
    free_run_state();
    close(rs.g_scan_image_file_id), rs.g_scan_image_file_id = 0;
  }
}

TEST_F(DiagnosticWriter, PaletteGivesMarksTheirColoursAndContentItsGray) {
  load(900, 2, 3);
  write_diagnostic_image(3);
  read_back();
  EXPECT_EQ(rows_per_strip_, 9u);
  EXPECT_EQ(map_[0], (std::array<uint16_t, 3>{252 << 8, 141 << 8, 98 << 8}));
  EXPECT_EQ(map_[254], (std::array<uint16_t, 3>{141 << 8, 160 << 8, 203 << 8}));
  EXPECT_EQ(map_[255], (std::array<uint16_t, 3>{102 << 8, 194 << 8, 165 << 8}));
  EXPECT_EQ(map_[1], (std::array<uint16_t, 3>{1 << 8, 1 << 8, 1 << 8}));
  EXPECT_EQ(map_[253], (std::array<uint16_t, 3>{253 << 8, 253 << 8, 253 << 8}));
}

TEST_F(DiagnosticWriter, CornerPointsAndOutlinesLandWhereTheyLieInTheScan) {
  // Scan 40 x 30 turned by code 0: the working frame is 30 wide and 40 high.
  load(40, 30, 0);
  // Turned first, then truncated: working (24.8, 7.9) -> (24, 7), which is scan (7, 5).
  rs.g_input_test_pattern_xul = 7.9f, rs.g_input_test_pattern_yul = 4.2f;
  rs.g_test_pattern_xlr = 3.6f, rs.g_test_pattern_ylr = 5.5f;  // working (4, 6) = scan (6, 25)
  // One patch 6 x 4 mm at (2, 1) mm, 1 pixel per mm, target corner at working (10, 20).
  rs.g_test_pattern = (TargetPatch*)calloc(1, sizeof(TargetPatch));
  rs.g_number_of_patches = 1;
  TargetPatch& p = rs.g_test_pattern[0];
  p.x = 2, p.y = 1, p.width = 6, p.height = 4;
  rs.g_ppi_horz = rs.g_ppi_vert = 25.4;
  rs.g_skew_avg = 0.000001;
  rs.g_test_pattern_xul = 10, rs.g_test_pattern_yul = 20;
  finish_diagnostic_copy(0);
  write_diagnostic_image(0);
  const TestScan got = read_back();
  // Working (c, r) lies at scan (x, y) = (r, 29 - c) under code 0.
  auto scan_at = [&](int c, int r) { return got.at((unsigned)r, (unsigned)(29 - c)); };
  EXPECT_EQ(got.at(7, 5), 0);
  EXPECT_EQ(scan_at(4, 6), 254);
  for (const Pixel& corner : {Pixel{12, 21}, Pixel{18, 21}, Pixel{12, 25}, Pixel{18, 25}})
    EXPECT_EQ(scan_at(corner.first, corner.second), 255) << corner.first << "," << corner.second;
  EXPECT_EQ(scan_at(15, 21), 255);                    // top edge
  EXPECT_EQ(scan_at(12, 23), 255);                    // left edge
  EXPECT_EQ(scan_at(16, 24), scan_.at(24, 29 - 16));  // inside: image content
}

}  // namespace
