/*
 * Writes small gray scans to disk and loads the global run state rs with the values that describe
 * them. The writers take a TestScan and store its values unchanged, and a file that cannot be
 * created or opened throws. An open call must come before set_whole_scan_window, which derives the
 * window from the scan size left in rs. working_image_values reads back the image rs points to, so
 * that image must have been produced first.
 */
#include "image/test_images.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "base/run_state.h"

// The photometric value only labels the samples; they are not inverted for minimum-is-white, so a
// reader has to turn them. With 8 bits only the low byte of each value is kept.
void write_test_tiff(const std::string& path, const TestScan& scan, int bits, int photometric,
                     int compression) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) throw std::runtime_error("cannot create " + path);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)scan.cols);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t)scan.rows);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
  std::vector<uint8_t> row8(scan.cols);
  std::vector<uint16_t> row16(scan.cols);
  for (unsigned y = 0; y < scan.rows; y++) {
    for (unsigned x = 0; x < scan.cols; x++) {
      row8[x] = (uint8_t)scan.at(x, y);
      row16[x] = scan.at(x, y);
    }
    void* data = bits == 16 ? (void*)row16.data() : (void*)row8.data();
    if (TIFFWriteScanline(tif, data, y, 0) != 1) throw std::runtime_error("cannot write " + path);
  }
  // Closing also writes out the directory, without which the file could not be read back.
  TIFFClose(tif);
}

static void write_pixels(FILE* f, const TestScan& scan) {
  for (uint16_t v : scan.values) fputc((int)(v & 0xff), f);
}

unsigned write_test_pgm(const std::string& path, const TestScan& scan) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  // fprintf returns the characters written, which is the offset of the first pixel: 23 for a 9 by
  // 5 scan.
  const int header = fprintf(f, "P5\n# test scan\n%u %u\n255\n", scan.cols, scan.rows);
  write_pixels(f, scan);
  fclose(f);
  return (unsigned)header;
}

void write_test_raw(const std::string& path, const TestScan& scan, unsigned header) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  for (unsigned i = 0; i < header; i++) fputc('h', f);
  write_pixels(f, scan);
  fclose(f);
}

TIFF* open_test_tiff(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) throw std::runtime_error("cannot open " + path);
  uint32_t cols = 0, rows = 0;
  // These defaults stand when a tag is absent, since TIFFGetField then leaves its target
  // untouched.
  uint16_t bps = 8, photometric = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &cols);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  rs.g_scan_cols = cols;
  rs.g_scan_rows = rows;
  rs.g_bps = bps;
  rs.g_photometric = photometric;
  // Rounds up to whole bytes: 8 bits give 1 and 16 give 2.
  rs.g_bytes_per_pixel = (bps + 7) / 8;
  rs.g_max_pixel_value = (1 << bps) - 1;
  // A TIFF is read through its handle, so no descriptor is kept; open_test_raw refuses 0 as well.
  rs.g_scan_image_file_id = 0;
  return tif;
}

void open_test_raw(const std::string& path, unsigned cols, unsigned rows, unsigned header) {
  rs.g_scan_image_file_id = open(path.c_str(), O_RDONLY);
  if (rs.g_scan_image_file_id <= 0) throw std::runtime_error("cannot open " + path);
  rs.g_scan_cols = cols;
  rs.g_scan_rows = rows;
  rs.g_scan_header = header;
  rs.g_bps = 8;
  rs.g_photometric = 1;
  rs.g_bytes_per_pixel = 1;
  rs.g_max_pixel_value = 255;
}

// Last row and column are inclusive, one less than the size: 9 columns give last column 8 and
// width 9. The fields are cast to short, so a scan side must not exceed 32767.
void set_whole_scan_window() {
  rs.g_input_row_start = rs.g_input_column_start = 0;
  rs.g_input_last_row = rs.g_input_height_mo = (short)(rs.g_scan_rows - 1);
  rs.g_input_last_column = rs.g_input_width_mo = (short)(rs.g_scan_cols - 1);
  rs.g_input_width = (short)rs.g_scan_cols;
  rs.g_input_height = (short)rs.g_scan_rows;
}

std::vector<uint16_t> working_image_values() {
  // Widening before the multiplication keeps the product from being computed in a narrower type.
  const size_t n = (size_t)rs.g_total_image_width * rs.g_total_image_height;
  std::vector<uint16_t> out(n);
  for (size_t i = 0; i < n; i++)
    out[i] = rs.g_bytes_per_pixel == 2 ? ((const uint16_t*)rs.g_image_array)[i]
                                       : ((const uint8_t*)rs.g_image_array)[i];
  return out;
}
