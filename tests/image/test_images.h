// Small image files written by the tests themselves: TIFF through libtiff,
// binary PGM and raw through stdio, and the run-state set-up that opening
// them gives a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct tiff TIFF;

// Pixels of a scan, row-major, one value per pixel (8 or 16 bits used).
struct TestScan {
  unsigned cols = 0, rows = 0;
  std::vector<uint16_t> values;
  uint16_t at(unsigned x, unsigned y) const { return values[(size_t)y * cols + x]; }
};

// Writes scan as a single-sample TIFF of 4-row strips with the given bits per
// sample, photometric interpretation (0 minimum is white, 1 minimum is black)
// and compression (libtiff's COMPRESSION_ number).
void write_test_tiff(const std::string& path, const TestScan& scan, int bits, int photometric,
                     int compression = 1);

// Writes an 8-bit binary PGM with a comment line; returns the header length.
unsigned write_test_pgm(const std::string& path, const TestScan& scan);

// Writes `header` filler bytes followed by the 8-bit pixels.
void write_test_raw(const std::string& path, const TestScan& scan, unsigned header);

// Opens a TIFF for reading and sets the image fields of the run state as the
// input stage does. Returns the handle (the caller closes it).
TIFF* open_test_tiff(const std::string& path);

// Opens a PGM or raw file as a descriptor and sets the image fields for an
// 8-bit image with minimum black and pixel data at `header`.
void open_test_raw(const std::string& path, unsigned cols, unsigned rows, unsigned header);

// Sets the copy window to the whole scan, as the geometry stage does.
void set_whole_scan_window();

// The working image as a vector of values.
std::vector<uint16_t> working_image_values();
