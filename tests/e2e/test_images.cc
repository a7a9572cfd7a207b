/*
 * Writes tiny images whose gray follows from the pixel's position, so that a reader's result can
 * be worked out without a stored file. The TIFF writer sets its tags first, because libtiff needs
 * them to size tiles and encode rows, then writes one tile or all scanlines and stops at the first
 * failed row.
 */
#include "e2e/test_images.h"

#include <tiffio.h>

#include <vector>

bool write_tiff(const std::string& path, const TiffSpec& s) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
  if (s.bits) TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.sample_format);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const size_t bits_per_row = (size_t)s.width * s.samples * s.bits;
  // Rounded up to whole bytes; the spare 16 keep the buffer non-empty when bits is 0.
  std::vector<unsigned char> row((bits_per_row + 7) / 8 + 16);
  bool ok = true;
  if (s.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    std::vector<unsigned char> tile((size_t)TIFFTileSize(tif), 0x80);
    ok = TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0) >= 0;
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);  // JPEG needs a multiple of 8
    for (uint32_t y = 0; y < s.height && ok; y++) {
      for (size_t i = 0; i < row.size(); i++) row[i] = 0;
      const int bytes = s.bits / 8;
      for (uint32_t x = 0; x < s.width * s.samples && bytes > 0; x++) {
        // Here x counts samples, not pixels: with 3 samples, x = 7 is column 2, and in row 1 the
        // value is (2 + 1) * 16 = 48.
        const unsigned v = ((x / s.samples + y) * 16) & 0xFF;
        // Each byte of a sample gets the same value, so 48 at 16 bits is 0x3030 in either byte
        // order.
        for (int b = 0; b < bytes; b++) row[x * bytes + b] = (unsigned char)v;
      }
      ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
  }
  TIFFClose(tif);
  return ok;
}

std::string pgm_file(const std::string& header, int width, int height) {
  std::string data = header;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) data += (char)(((x + y) * 16) & 0xFF);
  return data;
}
