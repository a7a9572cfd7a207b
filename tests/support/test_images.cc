/*
 * Turns a TestScan into a file on disk and opens such a file again with the run state set to
 * match. TIFF pixels pass through pack_row into libtiff scanlines, while PGM and raw pixels pass
 * through pgm_file into one block of bytes. The open functions then fill the scan fields of the
 * global rs, and set_whole_scan_window derives its window from them, so it has to come after an
 * open. A file that cannot be opened throws, except in write_tiff, which returns false and leaves
 * the choice to its caller.
 */
#include "support/test_images.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/run_state.h"
#include "image/tiff_format.h"

TestScan ramp_scan(unsigned cols, unsigned rows) {
  TestScan scan;
  scan.cols = cols;
  scan.rows = rows;
  // Row by row, the order TestScan::at expects. Pixel (10, 5) gets 240 and (10, 6) wraps from 256
  // to 0.
  for (unsigned y = 0; y < rows; y++)
    for (unsigned x = 0; x < cols; x++) scan.values.push_back((uint16_t)(((x + y) * 16) & 0xFF));
  return scan;
}

// One row of `scan` in the sample layout of `spec`, native byte order.
static void pack_row(const TestScan& scan, unsigned y, const TiffSpec& spec,
                     std::vector<unsigned char>* row) {
  // The buffer is reused for each row, and sample sizes without a branch below rely on these
  // zeros.
  std::fill(row->begin(), row->end(), 0);
  for (unsigned x = 0; x < scan.cols; x++)
    for (unsigned k = 0; k < spec.samples; k++) {
      // Samples of a pixel lie side by side: with 3 samples, the second one of pixel 2 has index
      // 7, bytes 14 and 15 at 16 bits.
      const size_t i = (size_t)x * spec.samples + k;
      const uint32_t v = scan.at(x, y);
      if (spec.bits == 8) {
        (*row)[i] = (unsigned char)v;
      } else if (spec.bits == 16) {
        const uint16_t v16 = (uint16_t)v;
        memcpy(&(*row)[2 * i], &v16, 2);
      } else if (spec.bits == 32) {
        memcpy(&(*row)[4 * i], &v, 4);
      }
    }
}

bool write_tiff(const std::string& path, const TestScan& scan, const TiffSpec& spec) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)scan.cols);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t)scan.rows);
  if (spec.bits) TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, spec.sample_format);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  bool ok = true;
  if (spec.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    // The tile size follows from the tags, so they must all be set before this call.
    std::vector<unsigned char> tile((size_t)TIFFTileSize(tif), 0x80);
    ok = TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0) >= 0;
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rows_per_strip);
    const size_t bits_per_row = (size_t)scan.cols * spec.samples * spec.bits;
    // Rounded up to whole bytes, with 16 to spare: 10 one-bit pixels take 2 + 16 bytes.
    std::vector<unsigned char> row((bits_per_row + 7) / 8 + 16);
    for (unsigned y = 0; y < scan.rows && ok; y++) {
      pack_row(scan, y, spec, &row);
      ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
  }
  // Needed after a failed write too, since it releases the handle.
  TIFFClose(tif);
  return ok;
}

void write_test_tiff(const std::string& path, const TestScan& scan, int bits, int photometric,
                     int compression) {
  TiffSpec spec;
  spec.bits = (uint16_t)bits;
  spec.photometric = (uint16_t)photometric;
  spec.compression = (uint16_t)compression;
  spec.rows_per_strip = 4;
  if (!write_tiff(path, scan, spec)) throw std::runtime_error("cannot write " + path);
}

std::string pgm_file(const std::string& header, const TestScan& scan) {
  std::string bytes = header;
  // Keeps the low byte, so 0x1234 is written as 0x34.
  for (uint16_t v : scan.values) bytes += (char)(v & 0xff);
  return bytes;
}

unsigned write_test_pgm(const std::string& path, const TestScan& scan) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  const std::string header =
      "P5\n# test scan\n" + std::to_string(scan.cols) + " " + std::to_string(scan.rows) + "\n255\n";
  const std::string bytes = pgm_file(header, scan);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  // The offset of the first pixel, as open_test_raw wants it; a 4 x 3 scan gives 23.
  return (unsigned)header.size();
}

void write_test_raw(const std::string& path, const TestScan& scan, unsigned header) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  const std::string bytes = pgm_file(std::string(header, 'h'), scan);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

TIFF* open_test_tiff(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) throw std::runtime_error("cannot open " + path);
  record_tiff_format(tif);
  record_sample_size();
  rs.g_scan_image_file_id = 0;
  return tif;
}

void open_test_raw(const std::string& path, unsigned cols, unsigned rows, unsigned header) {
  rs.g_scan_image_file_id = open(path.c_str(), O_RDONLY);
  // Descriptor 0 is refused as well as -1, because open_test_tiff stores 0 for a scan that has no
  // descriptor.
  if (rs.g_scan_image_file_id <= 0) throw std::runtime_error("cannot open " + path);
  rs.g_scan_cols = cols;
  rs.g_scan_rows = rows;
  rs.g_scan_header = header;
  rs.g_bps = 8;
  rs.g_photometric = 1;
  rs.g_bytes_per_pixel = 1;
  rs.g_max_pixel_value = 255;
}

void set_whole_scan_window() {
  rs.g_input_row_start = rs.g_input_column_start = 0;
  // Last row and column are inclusive: 100 rows give last row 99 and height 100. The fields are
  // short, so a side must stay within 32767.
  rs.g_input_last_row = rs.g_input_height_mo = (short)(rs.g_scan_rows - 1);
  rs.g_input_last_column = rs.g_input_width_mo = (short)(rs.g_scan_cols - 1);
  rs.g_input_width = (short)rs.g_scan_cols;
  rs.g_input_height = (short)rs.g_scan_rows;
}

std::vector<uint16_t> working_image_values() {
  // Widened before multiplying, so that the product is not cut to 32 bits.
  const size_t n = (size_t)rs.g_total_image_width * rs.g_total_image_height;
  std::vector<uint16_t> out(n);
  for (size_t i = 0; i < n; i++)
    out[i] = rs.g_bytes_per_pixel == 2 ? ((const uint16_t*)rs.g_image_array)[i]
                                       : ((const uint8_t*)rs.g_image_array)[i];
  return out;
}
