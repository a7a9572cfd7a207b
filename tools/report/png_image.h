// Pictures for the report page: an 8-bit RGB image in memory, shrunk to a
// page's size and encoded as PNG through libpng.
#pragma once

#include <string>
#include <vector>

struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // rows top to bottom, 3 bytes per pixel
};

// Area-average shrinking fed one input row at a time, so that a picture can
// be made of an image too large to hold as RGB: the output is shrunk so that
// neither side exceeds max_side (never enlarged), each output pixel the mean
// of the input pixels it covers.
class ShrinkingRows {
 public:
  ShrinkingRows(int width, int height, int max_side);
  // The next input row, `width` pixels of 3 bytes; rows beyond `height` are ignored.
  void add_row(const unsigned char* rgb);
  // Complete once every input row has been added.
  const RgbImage& image() const { return out_; }

 private:
  int in_width_, in_height_;
  int in_row_ = 0, out_row_ = 0;
  std::vector<int> column_start_;   // first input column of every output column, and the width
  std::vector<unsigned long> sum_;  // per output column and channel, over the rows of out_row_
  RgbImage out_;
};

// The whole image through ShrinkingRows.
RgbImage downscaled(const RgbImage& image, int max_side);

// The PNG file of the image; "" when libpng fails or the image is empty.
std::string encode_png(const RgbImage& image);
