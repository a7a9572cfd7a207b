// Pictures for the report page: an 8-bit RGB image in memory, shrunk to a
// page's size and encoded as PNG through libpng, also row by row for
// pictures of images too large to hold as RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // rows top to bottom, 3 bytes per pixel
};

// Area-average shrinking fed one input row at a time: the output is shrunk
// so that neither side exceeds max_side (never enlarged), each output pixel
// the mean of the input pixels it covers.
class ShrinkingRows {
 public:
  ShrinkingRows(int width, int height, int max_side);
  // Takes the next input row, `width` pixels of 3 bytes (rows beyond
  // `height` are ignored); returns the output row it completes, width()
  // pixels valid until the next call, or null.
  const unsigned char* add_row(const unsigned char* rgb);
  // The same for a row of palette indices, pixel i being palette[index[i]]
  // of the palette last set: one lookup and one sum a pixel.
  void set_palette(const unsigned char palette[256][3]);
  const unsigned char* add_indexed_row(const unsigned char* index);
  int width() const { return out_width_; }    // of the output
  int height() const { return out_height_; }  // of the output

 private:
  int in_width_, in_height_, out_width_ = 0, out_height_ = 0;
  const unsigned char* end_row();

  int in_row_ = 0, out_row_ = 0;
  std::vector<int> column_start_;   // first input column of every output column, and the width
  std::vector<unsigned long> sum_;  // per output column and channel, over the rows of out_row_
  std::vector<unsigned char> row_;  // the output row last completed
  uint64_t packed_[256] = {};       // the palette, channels packed as the sums are
};

// The whole image through ShrinkingRows.
RgbImage downscaled(const RgbImage& image, int max_side);

// A PNG file written row by row. A scan's grain barely compresses: zlib's
// fastest level, unfiltered rows, give a file about a tenth larger than its
// default effort at a fraction of the time.
class PngRows {
 public:
  PngRows(int width, int height);
  ~PngRows();
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;
  // The next row, `width` RGB pixels; rows beyond `height` are ignored.
  void add_row(const unsigned char* rgb);
  // The file once every row was added; "" when a row is missing, the size
  // is empty or libpng failed.
  std::string finish();

 private:
  struct png_struct_def* png_ = nullptr;
  struct png_info_def* info_ = nullptr;
  int height_, rows_ = 0;
  bool failed_ = false;
  std::string bytes_;
};

// The PNG file of the image through PngRows.
std::string encode_png(const RgbImage& image);
