#include "png_image.h"

#include <png.h>

#include <algorithm>
#include <cstdint>

RgbImage downscaled(const RgbImage& in, int max_side) {
  const int side = std::max(in.width, in.height);
  if (side <= max_side || max_side < 1) return in;
  RgbImage out;
  out.width = std::max(1, (int)((long)in.width * max_side / side));
  out.height = std::max(1, (int)((long)in.height * max_side / side));
  out.rgb.resize((size_t)out.width * out.height * 3);
  for (int y = 0; y < out.height; y++) {
    const int y0 = (int)((long)y * in.height / out.height), y1 = (int)((long)(y + 1) * in.height / out.height);
    for (int x = 0; x < out.width; x++) {
      const int x0 = (int)((long)x * in.width / out.width), x1 = (int)((long)(x + 1) * in.width / out.width);
      unsigned long sum[3] = {0, 0, 0};
      for (int v = y0; v < y1; v++)
        for (int u = x0; u < x1; u++)
          for (int c = 0; c < 3; c++) sum[c] += in.rgb[((size_t)v * in.width + u) * 3 + c];
      const unsigned long n = (unsigned long)(y1 - y0) * (x1 - x0);
      for (int c = 0; c < 3; c++)
        out.rgb[((size_t)y * out.width + x) * 3 + c] = (unsigned char)((sum[c] + n / 2) / n);
    }
  }
  return out;
}

std::string encode_png(const RgbImage& image) {
  if (image.width < 1 || image.height < 1 || image.rgb.size() != (size_t)image.width * image.height * 3)
    return "";
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr)) return "";
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, &bytes[0], &size, 0, image.rgb.data(), 0, nullptr)) return "";
  bytes.resize(size);
  return bytes;
}
