// The stored image read whole into memory as the file holds it (no turn, no
// window, no polarity option), for programs that look at the scan before a
// measurement is set up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Geometry of a raw 8-bit image file: columns, rows, header bytes skipped.
struct RawGeometry {
  unsigned cols, rows, header;
};

struct StoredImage {
  unsigned cols = 0, rows = 0;   // pixels
  int bits = 8;                  // 8 or 16 per sample
  bool min_is_white = false;     // the file stores 0 as white (gray values below are turned)
  std::vector<uint16_t> gray;    // row-major, larger is lighter
  uint16_t at(unsigned col, unsigned row) const { return gray[(size_t)row * cols + col]; }
};

// Reads a gray TIFF (8 or 16 bits, strips, any compression libtiff decodes),
// a binary PGM (8 or 16 bits) or, when raw is given, a raw 8-bit file.
// False with *error set to one line naming the file and the problem.
bool read_stored_image(const std::string& path, const RawGeometry* raw, StoredImage* out,
                       std::string* error);
