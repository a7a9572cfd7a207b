// PNG and JPEG files written by the tests themselves through libpng and
// libjpeg, from a table of sample values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels of a test image: `channels` samples per pixel (1 gray, 2 gray and
// alpha, 3 RGB, 4 RGBA or CMYK), rows top first.
struct CameraPixels {
  unsigned cols = 0, rows = 0;
  int channels = 1;
  std::vector<uint16_t> samples;
};

// Gray values (cols x rows, `bits` deep) as `channels` equal samples per
// pixel; where the channel count has alpha, a pattern that must not matter.
CameraPixels gray_as_camera_pixels(const std::vector<uint16_t>& gray, unsigned cols, unsigned rows,
                                   int bits, int channels);

// Writes a PNG of the given bit depth (8 or 16) with the colour type the
// channel count implies; `interlaced` uses Adam7; ppm > 0 stores a pHYs
// chunk of that many pixels per metre.
void write_test_png(const std::string& path, const CameraPixels& px, int bits,
                    bool interlaced = false, unsigned ppm = 0);

// Writes an 8-bit palette PNG: index i of `indices` (cols x rows) is the
// colour palette[i] = {r, g, b}.
void write_test_palette_png(const std::string& path, unsigned cols, unsigned rows,
                            const std::vector<uint8_t>& indices,
                            const std::vector<std::vector<uint8_t>>& palette);

// Writes an 8-bit JPEG at `quality` (1..100): gray for 1 channel, YCbCr from
// RGB for 3, Adobe CMYK for 4; `progressive` uses the library's progressive
// script; dpi > 0 stores a JFIF density in dots per inch.
void write_test_jpeg(const std::string& path, const CameraPixels& px, int quality,
                     bool progressive = false, unsigned dpi = 0);

// The first `n` bytes of the file at `path` written to `to`.
void write_file_prefix(const std::string& path, const std::string& to, size_t n);

// The file's bytes.
std::string file_bytes(const std::string& path);
