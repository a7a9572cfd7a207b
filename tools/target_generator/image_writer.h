// Writes a scan as TIFF (uncompressed, LZW, Deflate or PackBits), binary PGM,
// raw bytes behind a header of given length, PNG or JPEG.
#pragma once

#include <string>

#include "target_generator/scan_image.h"

enum class ImageFormat { tiff, pgm, raw, png, jpeg };
enum class TiffCompression { none, lzw, deflate, packbits };

struct ImageFileOptions {
  ImageFormat format = ImageFormat::tiff;
  TiffCompression compression = TiffCompression::none;
  bool min_is_white = false;        // TIFF PhotometricInterpretation 0 instead of 1
  double ppi_x = 500, ppi_y = 500;  // resolution tags of the stored (turned) scan
  int raw_header = 0;               // raw files: bytes of zeros before the pixels
  int jpeg_quality = 95;            // JPEG files: 1 to 100
};

// Writes img as it is (values already inverted where the photometric
// interpretation asks for it). Returns "" or a one-line error.
std::string write_image(const std::string& path, const ScanImage& img, const ImageFileOptions& opt);
