// Quarter turns of row blocks: every sample lands where the turn puts it and
// nothing else in the image is written, for blocks with and without ragged
// edges, both turns and both sample sizes.
#include "image/quarter_turn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Block {
  long cols, rows, first, count;
};

template <typename Sample>
void expect_turned(const Block& b, bool clockwise) {
  SCOPED_TRACE(std::to_string(sizeof(Sample) * 8) + " bits, " + std::to_string(b.cols) + " x " +
               std::to_string(b.rows) + ", rows " + std::to_string(b.first) + " + " +
               std::to_string(b.count) + (clockwise ? ", clockwise" : ", counter-clockwise"));
  // The block sits in a buffer with a wider stride, as decoded strips may.
  const size_t stride = (size_t)b.cols + 3;
  std::vector<Sample> block(stride * (size_t)b.count);
  for (size_t i = 0; i < block.size(); i++) block[i] = (Sample)(i * 37 + 11);
  const Sample untouched = (Sample)0xA5A5;
  std::vector<Sample> image((size_t)b.cols * b.rows, untouched), want = image;
  for (long r = 0; r < b.count; r++) {
    for (long x = 0; x < b.cols; x++) {
      const long y = b.first + r;
      const size_t at =
          clockwise ? (size_t)x * b.rows + (b.rows - 1 - y) : (size_t)(b.cols - 1 - x) * b.rows + y;
      want[at] = block[(size_t)r * stride + x];
    }
  }
  turn_rows_quarter(block.data(), stride, b.first, b.count, b.cols, b.rows, clockwise,
                    image.data());
  EXPECT_EQ(image, want);
}

TEST(QuarterTurn, EverySampleLandsInItsPlaceAndNoOtherIsWritten) {
  const Block blocks[] = {
      {32, 48, 16, 16},     // whole squares of either size
      {37, 50, 8, 24},      // ragged right edge; 16 bits square, 8 bits ragged bottom
      {37, 50, 40, 10},     // the last rows: ragged bottom for both sizes
      {5, 9, 2, 7},         // narrower and shorter than one square
      {1001, 777, 0, 777},  // the whole of an odd-sized scan at once
      {64, 200, 3, 61},     // a block that starts off the square grid
  };
  for (const Block& b : blocks) {
    for (const bool clockwise : {true, false}) {
      expect_turned<unsigned char>(b, clockwise);
      expect_turned<unsigned short>(b, clockwise);
    }
  }
}

}  // namespace
