/*
 * Shrinks pictures and encodes them as PNG one row at a time, so a caller need not hold the whole
 * picture as RGB. ShrinkingRows adds input rows into sums per output column and hands back an
 * averaged row whenever end_row finds one complete; add_row and add_indexed_row differ only in how
 * they sum. PngRows passes rows to libpng, which appends the file to a string that finish returns.
 * downscaled and encode_png run a whole image through these two.
 */
#include "png_image.h"

#include <png.h>

#include <algorithm>

// Output pixel (x, y) covers input columns [x * W / w, (x + 1) * W / w) and
// rows [y * H / h, (y + 1) * H / h): every input pixel counts exactly once.
ShrinkingRows::ShrinkingRows(int width, int height, int max_side)
    : in_width_(std::max(width, 0)), in_height_(std::max(height, 0)) {
  const int side = std::max(in_width_, in_height_);
  out_width_ = in_width_, out_height_ = in_height_;
  if (side > max_side && max_side >= 1) {
    // 4000 x 3000 with max_side 1000 gives 1000 x 750. The minimum of 1 keeps a thin picture from
    // vanishing: 5000 x 2 would otherwise give 1000 x 0.
    out_width_ = std::max(1, (int)((long)in_width_ * max_side / side));
    out_height_ = std::max(1, (int)((long)in_height_ * max_side / side));
  }
  if (in_width_ == 0 || in_height_ == 0) out_width_ = out_height_ = 0;
  // Boundaries, one more than there are output columns: 10 columns into 4 give 0, 2, 5, 7, 10. As
  // the output is never wider than the input, no range is empty and end_row does not divide by 0.
  for (int x = 0; out_width_ > 0 && x <= out_width_; x++)
    column_start_.push_back((int)((long)x * in_width_ / out_width_));
  sum_.assign((size_t)out_width_ * 3, 0);
  row_.resize((size_t)out_width_ * 3);
}

const unsigned char* ShrinkingRows::add_row(const unsigned char* rgb) {
  if (in_row_ >= in_height_ || out_height_ == 0) return nullptr;
  for (int x = 0; x < out_width_; x++) {
    unsigned long r = 0, g = 0, b = 0;
    for (const unsigned char *p = rgb + (size_t)column_start_[x] * 3,
                             *end = rgb + (size_t)column_start_[x + 1] * 3;
         p < end; p += 3)
      r += p[0], g += p[1], b += p[2];
    sum_[(size_t)x * 3] += r, sum_[(size_t)x * 3 + 1] += g, sum_[(size_t)x * 3 + 2] += b;
  }
  return end_row();
}

// A palette pixel's three channels sit 21 bits apart in one 64-bit word, so
// one addition sums all three; a run of up to kPackedRun pixels cannot carry
// from one channel into the next.
static constexpr int kChannelBits = 21;
// 2097151 / 255 = 8224 pixels, even when each has the full value 255.
static constexpr int kPackedRun = ((1 << kChannelBits) - 1) / 255;

// Red lies in the low bits, green above it, blue on top; add_indexed_row unpacks in the same
// order.
void ShrinkingRows::set_palette(const unsigned char palette[256][3]) {
  for (int i = 0; i < 256; i++)
    packed_[i] = palette[i][0] | (uint64_t)palette[i][1] << kChannelBits |
                 (uint64_t)palette[i][2] << 2 * kChannelBits;
}

const unsigned char* ShrinkingRows::add_indexed_row(const unsigned char* index) {
  if (in_row_ >= in_height_ || out_height_ == 0) return nullptr;
  const uint64_t mask = (1u << kChannelBits) - 1;
  for (int x = 0; x < out_width_; x++)
    for (int start = column_start_[x], end = column_start_[x + 1]; start < end;
         start += kPackedRun) {
      uint64_t sum = 0;
      for (int p = start, stop = std::min(end, start + kPackedRun); p < stop; p++)
        sum += packed_[index[p]];
      sum_[(size_t)x * 3] += sum & mask;
      sum_[(size_t)x * 3 + 1] += sum >> kChannelBits & mask;
      // Nothing lies above blue, so it needs no mask.
      sum_[(size_t)x * 3 + 2] += sum >> 2 * kChannelBits;
    }
  return end_row();
}

// Counts the row in; once it completes an output row, returns that row.
const unsigned char* ShrinkingRows::end_row() {
  in_row_++;
  // Rows are divided as the columns are: 10 rows into 4 complete an output row after input rows 2,
  // 5, 7 and 10.
  const long last = (long)(out_row_ + 1) * in_height_ / out_height_;
  if (in_row_ < last) return nullptr;
  const long rows = last - (long)out_row_ * in_height_ / out_height_;
  for (int x = 0; x < out_width_; x++) {
    const unsigned long n = (unsigned long)rows * (column_start_[x + 1] - column_start_[x]);
    // Adding n / 2 rounds to the nearest: a sum of 7 over 4 pixels gives 2, not 1.
    for (int c = 0; c < 3; c++) row_[x * 3 + c] = (unsigned char)((sum_[x * 3 + c] + n / 2) / n);
  }
  sum_.assign(sum_.size(), 0);
  out_row_++;
  return row_.data();
}

RgbImage downscaled(const RgbImage& in, int max_side) {
  ShrinkingRows rows(in.width, in.height, max_side);
  RgbImage out;
  out.width = rows.width(), out.height = rows.height();
  for (int y = 0; y < in.height; y++)
    if (const unsigned char* row = rows.add_row(in.rgb.data() + (size_t)y * in.width * 3))
      out.rgb.insert(out.rgb.end(), row, row + (size_t)out.width * 3);
  return out;
}

static void append_bytes(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append((const char*)data, n);
}

// With a null flush function libpng would use its own, which takes the io pointer for a FILE.
static void no_flush(png_structp) {}

// libpng reports its errors by longjmp to the setjmp of the call that
// failed: every method that calls into it sets one.
PngRows::PngRows(int width, int height) : height_(height) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  info_ = png_ ? png_create_info_struct(png_) : nullptr;
  if (!info_ || width < 1 || height < 1) {
    failed_ = true;
    return;
  }
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return;
  }
  // libpng keeps the address of bytes_, so this object must stay where it is; the deleted copy
  // operations see to that.
  png_set_write_fn(png_, &bytes_, append_bytes, no_flush);
  png_set_IHDR(png_, info_, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png_, 1);
  png_write_info(png_, info_);
}

PngRows::~PngRows() { png_destroy_write_struct(&png_, &info_); }

void PngRows::add_row(const unsigned char* rgb) {
  if (failed_ || rows_ >= height_) return;
  // The constructor's jump target ended with its stack frame, so this call needs a fresh one.
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return;
  }
  png_write_row(png_, rgb);
  rows_++;
}

std::string PngRows::finish() {
  if (failed_ || rows_ != height_) return "";
  if (setjmp(png_jmpbuf(png_))) return "";
  png_write_end(png_, nullptr);
  return bytes_;
}

std::string encode_png(const RgbImage& image) {
  // Checked first, as the loop below reads height rows of width * 3 bytes.
  if (image.rgb.size() != (size_t)std::max(image.width, 0) * std::max(image.height, 0) * 3)
    return "";
  PngRows png(image.width, image.height);
  for (int y = 0; y < image.height; y++)
    png.add_row(image.rgb.data() + (size_t)y * image.width * 3);
  return png.finish();
}
