// The bar polarity test: where its two windows lie, what it writes, and its
// clipping at the image border.
#include "sine/bar_target.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_state.h"

namespace {

const char kWarningHead[] =
    "\nPOSSIBLE IMAGE POLARITY PROBLEM:"
    "\n  Expected polarity is black bars and white spaces, but program is "
    "\n  reading opposite on snippet of lowest frequency bar pattern, i.e.";
const char kWarningTail[] =
    "\n  Not a problem if this bar pattern's location in TgtDataFile starts"
    "\n  with white space adjacent to leftmost bar, instead of leftmost bar."
    "\n  Otherwise,if 8bpp, reverse image polarity (Menu option f)."
    "\n            if 16bpp, image may be signed integer, which program cant handle.\n";

std::string warning(int bar, int space) {
  return std::string(kWarningHead) + "\n  bar gray = " + std::to_string(bar) +
         " and space gray = " + std::to_string(space) + "." + kWarningTail;
}

// A 500 ppi working image of 160 x 120 pixels and one bar pattern whose
// test position lands on column 70, row 70 without skew: X = 2.54 mm = 50 px,
// Y = (2.54 + 0.1 x 5.08) mm = 60 px from the corner (20.3, 10.2).
class BarPolarityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    rs.g_ppi_horz = rs.g_ppi_vert = 500;
    rs.g_skew_avg = 0.000001;
    rs.g_test_pattern_xul = 20.3f;
    rs.g_test_pattern_yul = 10.2f;
    patch_.x = 2.54;
    patch_.y = 2.54;
    patch_.height = 5.08;
    patch_.image_frequency = 1.0;
    rs.g_test_pattern = &patch_;
    rs.g_number_of_patches = 1;
    use_image(1, 160, 120, 255);
    rs.g_mtfout = open_memstream(&report_, &report_size_);
  }
  void TearDown() override {
    fclose(rs.g_mtfout);
    free(report_);
    reset_run_state();
  }

  void use_image(int bytes, unsigned width, unsigned height, int fill) {
    rs.g_bytes_per_pixel = bytes;
    rs.g_max_pixel_value = bytes == 2 ? 65535 : 255;
    rs.g_total_image_width = width;
    rs.g_total_image_height = height;
    pixels8_.assign(width * height, (unsigned char)fill);
    pixels16_.assign(width * height, (unsigned short)fill);
    rs.g_image_array = bytes == 2 ? (void*)pixels16_.data() : (void*)pixels8_.data();
  }
  void set(int col, int row, int gray) {
    pixels8_[row * rs.g_total_image_width + col] = (unsigned char)gray;
    pixels16_[row * rs.g_total_image_width + col] = (unsigned short)gray;
  }
  void fill(int row, int from, int to, int gray) {
    for (int c = from; c <= to; c++) set(c, row, gray);
  }

  // Runs the test; returns standard output, after checking that the report
  // file received the same text.
  std::string run() {
    testing::internal::CaptureStdout();
    test_for_bar_target_polarity(0);
    const std::string out = testing::internal::GetCapturedStdout();
    fflush(rs.g_mtfout);
    EXPECT_EQ(std::string(report_ + reported_, report_size_ - reported_), out);
    reported_ = report_size_;
    return out;
  }

  TargetPatch patch_{};
  std::vector<unsigned char> pixels8_;
  std::vector<unsigned short> pixels16_;
  char* report_ = nullptr;
  size_t report_size_ = 0;
  size_t reported_ = 0;  // report bytes already compared
};

// At 1 cycle/mm, q = NINT(4.92) = 5, d = 5, v = 2: space c-7..c-3, bar
// c+3..c+7. Only those ten pixels of the row are set, so a window one pixel
// off would change the reported means.
TEST_F(BarPolarityTest, WindowsOfTheFiveHundredPpiExample) {
  use_image(1, 160, 120, 0);
  fill(70, 63, 67, 10);  // space, darker than the bar: wrong polarity
  fill(70, 73, 77, 20);
  EXPECT_EQ(run(), warning(20, 10));
}

TEST_F(BarPolarityTest, BrighterSpaceIsSilent) {
  use_image(1, 160, 120, 0);
  fill(70, 63, 67, 200);
  fill(70, 73, 77, 20);
  EXPECT_EQ(run(), "");
}

TEST_F(BarPolarityTest, EqualSumsWarn) { EXPECT_EQ(run(), warning(255, 255)); }

// Very high lowest frequencies: q = 1 (and q = 0) give single pixels at
// c-1 and c+1.
TEST_F(BarPolarityTest, QuarterPeriodOfAtMostOnePixel) {
  for (double frequency : {4.0, 12.0}) {  // q = NINT(1.23) = 1, q = NINT(0.41) = 0
    SCOPED_TRACE(frequency);
    patch_.image_frequency = frequency;
    use_image(1, 160, 120, 0);
    set(69, 70, 30);
    set(71, 70, 40);
    EXPECT_EQ(run(), warning(40, 30));
  }
}

TEST_F(BarPolarityTest, SixteenBitBarsBrighterThanSpaces) {
  use_image(2, 160, 120, 0);
  fill(70, 63, 67, 1000);
  fill(70, 73, 77, 60000);
  EXPECT_EQ(run(), warning(60000, 1000));
}

// Skew 0.02 rad moves the test position to column 69 (20.3 + 49.99 - 1.20)
// and row 71 (10.2 + 59.99 + 1.00).
TEST_F(BarPolarityTest, SkewTurnsThePosition) {
  rs.g_skew_avg = 0.02;
  use_image(1, 160, 120, 0);
  fill(71, 62, 66, 10);
  fill(71, 72, 76, 20);
  EXPECT_EQ(run(), warning(20, 10));
}

// A pattern touching the left border: the space window c-7..c-3 with c = 4
// keeps only columns 0 and 1, compared by their mean.
TEST_F(BarPolarityTest, SpaceWindowClipsAtTheLeftBorder) {
  rs.g_test_pattern_xul = -45.7f;  // column 4
  use_image(1, 160, 120, 0);
  fill(70, 0, 1, 30);
  fill(70, 7, 11, 50);
  EXPECT_EQ(run(), warning(50, 30));
  fill(70, 0, 1, 60);
  EXPECT_EQ(run(), "");
}

TEST_F(BarPolarityTest, WindowsOutsideTheImageReadNothing) {
  rs.g_test_pattern_xul = 500;  // far right of the 160-pixel image
  EXPECT_EQ(run(), "");
  rs.g_test_pattern_xul = 20.3f;
  rs.g_test_pattern_yul = -100;  // above the image
  EXPECT_EQ(run(), "");
}

}  // namespace
