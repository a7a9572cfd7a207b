// Pictures for the report page: an 8-bit RGB image in memory, shrunk to a
// page's size by area averaging and encoded as PNG through libpng, both in
// pieces that a work crew's threads can take at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class WorkCrew;

struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // rows top to bottom, 3 bytes per pixel
};

// The cells of an area-average shrink: output column x covers the input
// columns [columns[x], columns[x + 1]), output row y the input rows
// [rows[y], rows[y + 1]). Both lists are empty for an empty output.
struct ShrinkGrid {
  std::vector<int> columns, rows;
  int width() const { return columns.empty() ? 0 : (int)columns.size() - 1; }
  int height() const { return rows.empty() ? 0 : (int)rows.size() - 1; }
};

// The grid that shrinks width x height so that neither side exceeds
// max_side (never enlarged), every input pixel in exactly one cell.
ShrinkGrid shrink_grid(int width, int height, int max_side);

// Area-average shrinking fed one input row at a time, each output pixel the
// mean of the input pixels of its cell.
class ShrinkingRows {
 public:
  ShrinkingRows(int width, int height, int max_side);
  // Takes the next input row of 3-byte pixels (rows beyond the grid are
  // ignored); returns the output row it completes, width() pixels valid
  // until the next call, or null.
  const unsigned char* add_row(const unsigned char* rgb);
  int width() const { return grid_.width(); }    // of the output
  int height() const { return grid_.height(); }  // of the output

 private:
  ShrinkGrid grid_;
  int in_row_ = 0, out_row_ = 0;
  std::vector<unsigned long> sum_;  // per output column and channel, over the rows of out_row_
  std::vector<unsigned char> row_;  // the output row last completed
};

// A palette's colours as they are summed: the three channels 21 bits apart
// in one 64-bit word, so that one addition sums all three.
class PackedPalette {
 public:
  explicit PackedPalette(const unsigned char palette[256][3]);
  uint64_t operator[](unsigned char index) const { return packed_[index]; }

 private:
  uint64_t packed_[256];
};

// Output row y of `grid` over an image of palette indices, the grid's input
// row grid.rows[y] + k starting at rows + k * stride: grid.width() RGB
// pixels into out, each the mean colour of its cell.
void shrink_indexed_row(const ShrinkGrid& grid, int y, const unsigned char* rows, size_t stride,
                        const PackedPalette& palette, unsigned char* out);

// The whole image through ShrinkingRows.
RgbImage downscaled(const RgbImage& image, int max_side);

// Writes row y of a picture, its width's RGB pixels, into rgb.
using PictureRows = std::function<void(int y, unsigned char* rgb)>;

// The PNG file of a width x height RGB picture whose rows come from `row`
// (called from the crew's threads, so it must be safe to call at once for
// different rows), or "" for an empty picture or when libpng or zlib fails.
// The file's bytes do not depend on the crew's size.
std::string encode_png(int width, int height, const PictureRows& row, WorkCrew& crew);

// The PNG file of the image, on the calling thread.
std::string encode_png(const RgbImage& image);
