#include "png_image.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Output pixel (x, y) covers input columns [x * W / w, (x + 1) * W / w) and
// rows [y * H / h, (y + 1) * H / h): every input pixel counts exactly once.
ShrinkingRows::ShrinkingRows(int width, int height, int max_side)
    : in_width_(std::max(width, 0)), in_height_(std::max(height, 0)) {
  const int side = std::max(in_width_, in_height_);
  out_.width = in_width_, out_.height = in_height_;
  if (side > max_side && max_side >= 1) {
    out_.width = std::max(1, (int)((long)in_width_ * max_side / side));
    out_.height = std::max(1, (int)((long)in_height_ * max_side / side));
  }
  if (in_width_ == 0 || in_height_ == 0) out_.width = out_.height = 0;
  out_.rgb.resize((size_t)out_.width * out_.height * 3);
  for (int x = 0; out_.width > 0 && x <= out_.width; x++)
    column_start_.push_back((int)((long)x * in_width_ / out_.width));
  sum_.assign((size_t)out_.width * 3, 0);
}

void ShrinkingRows::add_row(const unsigned char* rgb) {
  if (in_row_ >= in_height_ || out_.height == 0) return;
  for (int x = 0; x < out_.width; x++) {
    unsigned long r = 0, g = 0, b = 0;
    for (const unsigned char *p = rgb + (size_t)column_start_[x] * 3,
                             *end = rgb + (size_t)column_start_[x + 1] * 3;
         p < end; p += 3)
      r += p[0], g += p[1], b += p[2];
    sum_[(size_t)x * 3] += r, sum_[(size_t)x * 3 + 1] += g, sum_[(size_t)x * 3 + 2] += b;
  }
  in_row_++;
  const long last = (long)(out_row_ + 1) * in_height_ / out_.height;
  if (in_row_ < last) return;
  const long rows = last - (long)out_row_ * in_height_ / out_.height;
  unsigned char* row = &out_.rgb[(size_t)out_row_ * out_.width * 3];
  for (int x = 0; x < out_.width; x++) {
    const unsigned long n = (unsigned long)rows * (column_start_[x + 1] - column_start_[x]);
    for (int c = 0; c < 3; c++) row[x * 3 + c] = (unsigned char)((sum_[x * 3 + c] + n / 2) / n);
  }
  sum_.assign(sum_.size(), 0);
  out_row_++;
}

RgbImage downscaled(const RgbImage& in, int max_side) {
  ShrinkingRows rows(in.width, in.height, max_side);
  for (int y = 0; y < in.height; y++) rows.add_row(in.rgb.data() + (size_t)y * in.width * 3);
  return rows.image();
}

std::string encode_png(const RgbImage& image) {
  if (image.width < 1 || image.height < 1 ||
      image.rgb.size() != (size_t)image.width * image.height * 3)
    return "";
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  // A scan's grain barely compresses: the default effort costs several times
  // the run's own time for a tenth of the file.
  png.flags = PNG_IMAGE_FLAG_FAST;
  // Written once into a growing stream: asking libpng for the size first
  // would compress the image twice.
  char* data = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&data, &size);
  if (!stream) return "";
  const bool written = png_image_write_to_stdio(&png, stream, 0, image.rgb.data(), 0, nullptr);
  const bool closed = fclose(stream) == 0;
  std::string bytes = written && closed ? std::string(data, size) : "";
  free(data);
  return bytes;
}
