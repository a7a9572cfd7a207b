// The stored image whole as the file holds it (no turn, no window, no
// polarity option), for programs that look at the scan before a measurement
// is set up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/file_mapping.h"
#include "base/image_memory.h"

// Allocator of whole images: huge-page mappings, zero when fresh, so the
// elements a vector adds are left as they come instead of being written
// once more (an image is written whole by its maker right after).
template <class T>
struct ImageAllocator {
  using value_type = T;
  ImageAllocator() = default;
  template <class U>
  ImageAllocator(const ImageAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = map_image_memory(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { release_image_memory(p); }
  template <class U>
  void construct(U*) noexcept {}  // value initialisation: fresh mappings are zero
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new ((void*)p) U(std::forward<A>(a)...);
  }
  bool operator==(const ImageAllocator&) const { return true; }
  bool operator!=(const ImageAllocator&) const { return false; }
};

// Geometry of a raw 8-bit image file: columns, rows, header bytes skipped.
struct RawGeometry {
  unsigned cols, rows, header;
};

// The samples as the file stores them, row by row: in the file itself where
// it holds them ready to use (mapped, neither copied nor decoded), else in
// memory of the image's own. A mapped file cut short while the image lives
// reads as zeros beyond its new end, which whole() tells.
class StoredImage {
 public:
  unsigned cols = 0, rows = 0;  // pixels
  int bits = 8;                 // 8 or 16 per sample
  double ppi_x = 0, ppi_y = 0;  // resolution a scanned TIFF states, pixels per inch; 0 when none
  // What turns a stored sample into a gray value, larger lighter: the depth's
  // largest value for a file that stores 0 as white (v ^ max equals max - v
  // for unsigned samples), else 0.
  uint16_t turn = 0;
  bool min_is_white() const { return turn != 0; }

  uint16_t at(unsigned col, unsigned row) const {
    const unsigned char* p = rows_[row];
    return (uint16_t)((bits == 8 ? p[col] : ((const uint16_t*)(const void*)p)[col]) ^ turn);
  }
  // Row r's samples as stored (cols of them, each bits wide, not turned).
  const unsigned char* row(unsigned r) const { return rows_[r]; }

  // Memory of the image's own for cols x rows samples of `bits`, all zero,
  // row after row; returned for the reader to fill.
  unsigned char* allocate();
  // Views rows in a mapped file: row r at rows[r], within file's bytes.
  void view(const FileMapping& file, std::vector<const unsigned char*> rows);
  // Whether the samples are read in the mapped file.
  bool mapped() const { return mapped_; }
  // Whether every sample read so far was the file's; false, with *why set
  // to the first row the file no longer held (no file name), once a mapped
  // file was cut shorter. Callers ask when they are done with the samples.
  bool whole(std::string* why) const;

 private:
  std::shared_ptr<const void> memory_;
  FileMapping file_;  // the mapped file, when mapped
  std::vector<const unsigned char*> rows_;
  bool mapped_ = false;
};

// Reads a gray TIFF (8 or 16 bits, strips, any compression libtiff decodes),
// a binary PGM (8 or 16 bits) or, when raw is given, a raw 8-bit file.
// False with *error set to one line naming the file and the problem.
bool read_stored_image(const std::string& path, const RawGeometry* raw, StoredImage* out,
                       std::string* error);
