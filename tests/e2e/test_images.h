// Small image files for tests of image recognition: TIFFs with chosen tags
// written through libtiff, and binary PGM files.
#pragma once

#include <cstdint>
#include <string>

struct TiffSpec {
  uint32_t width = 8;
  uint32_t height = 6;
  uint16_t bits = 8;  // 0: no BitsPerSample tag
  uint16_t samples = 1;
  uint16_t compression = 1;  // none
  uint16_t photometric = 1;  // minimum is black
  uint16_t sample_format = 1;
  bool tiled = false;
};

// Writes a TIFF whose pixel in column x, row y has the value (x + y) * 16
// (in every sample, cut to the sample size). Returns false when libtiff
// cannot write it.
bool write_tiff(const std::string& path, const TiffSpec& spec);

// A binary PGM: `header` followed by width * height bytes of (x + y) * 16.
std::string pgm_file(const std::string& header, int width, int height);
