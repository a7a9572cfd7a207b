#include "png_image.h"

#include <png.h>
#include <tiffio.h>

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

bool read_tiff_rgb(const std::string& path, RgbImage* image, std::string* error) {
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) {
    *error = "cannot open " + path + " as a TIFF image";
    return false;
  }
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<uint32_t> raster;
  bool ok = w > 0 && h > 0 && (uint64_t)w * h < (1u << 28);
  if (ok) {
    raster.resize((size_t)w * h);
    ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
  }
  TIFFClose(tif);
  if (!ok) {
    *error = "cannot decode the TIFF image " + path;
    return false;
  }
  image->width = (int)w;
  image->height = (int)h;
  image->rgb.resize((size_t)w * h * 3);
  for (size_t i = 0; i < raster.size(); i++) {
    image->rgb[i * 3] = (unsigned char)TIFFGetR(raster[i]);
    image->rgb[i * 3 + 1] = (unsigned char)TIFFGetG(raster[i]);
    image->rgb[i * 3 + 2] = (unsigned char)TIFFGetB(raster[i]);
  }
  return true;
}
