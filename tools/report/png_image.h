// Pictures for the report page: an 8-bit RGB image in memory, shrunk to a
// page's size and encoded as PNG through libpng.
#pragma once

#include <string>
#include <vector>

struct RgbImage {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // rows top to bottom, 3 bytes per pixel
};

// The image shrunk so that neither side exceeds max_side, each output pixel
// the mean of the input pixels it covers (area averaging). Never enlarges.
RgbImage downscaled(const RgbImage& image, int max_side);

// The PNG file of the image; "" when libpng fails or the image is empty.
std::string encode_png(const RgbImage& image);
