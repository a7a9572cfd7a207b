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

// The scan whose pixel (x, y) is (x + y) * 16 cut to 8 bits, for files
// whose tags matter and whose pixels do not.
TestScan ramp_scan(unsigned cols, unsigned rows);

// Tags of a test TIFF; the defaults make an 8-bit gray image in strips.
struct TiffSpec {
  uint16_t bits = 8;  // 0: no BitsPerSample tag
  uint16_t samples = 1;
  uint16_t compression = 1;  // libtiff's COMPRESSION_ number; 1 is none
  uint16_t photometric = 1;  // 0 minimum is white, 1 minimum is black
  uint16_t sample_format = 1;
  uint32_t rows_per_strip = 8;  // JPEG needs a multiple of 8
  bool tiled = false;           // one 16 x 16 tile of gray 0x80 instead of the pixels
};

// Writes `scan` as a TIFF with the tags of `spec`: every sample of pixel
// (x, y) holds scan.at(x, y), cut to 8, 16 or 32 bits; samples of any other
// size are written as zeros. Returns false when libtiff cannot write it.
bool write_tiff(const std::string& path, const TestScan& scan, const TiffSpec& spec = {});

// Writes scan as a single-sample TIFF of 4-row strips with the given bits per
// sample, photometric interpretation and compression; throws when it cannot.
void write_test_tiff(const std::string& path, const TestScan& scan, int bits, int photometric,
                     int compression = 1);

// `header` followed by the 8-bit pixels of `scan`: a PGM file's bytes.
std::string pgm_file(const std::string& header, const TestScan& scan);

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
