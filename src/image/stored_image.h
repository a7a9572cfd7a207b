// The stored image read whole into memory as the file holds it (no turn, no
// window, no polarity option), for programs that look at the scan before a
// measurement is set up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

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

struct StoredImage {
  unsigned cols = 0, rows = 0;   // pixels
  int bits = 8;                  // 8 or 16 per sample
  bool min_is_white = false;     // the file stores 0 as white (gray values below are turned)
  // Row-major samples, larger is lighter, as wide as the file's: gray8 holds
  // an 8-bit image and gray16 a 16-bit one (the other stays empty), so that
  // a large 8-bit scan costs one byte a pixel. Grown only from empty, so
  // what resize adds is zero.
  std::vector<uint8_t, ImageAllocator<uint8_t>> gray8;
  std::vector<uint16_t, ImageAllocator<uint16_t>> gray16;
  uint16_t at(unsigned col, unsigned row) const {
    const size_t i = (size_t)row * cols + col;
    return bits == 8 ? gray8[i] : gray16[i];
  }
  // Sizes the samples of `bits` for cols x rows pixels, all zero.
  void allocate() {
    if (bits == 8)
      gray8.resize((size_t)cols * rows);
    else
      gray16.resize((size_t)cols * rows);
  }
};

// Reads a gray TIFF (8 or 16 bits, strips, any compression libtiff decodes),
// a binary PGM (8 or 16 bits) or, when raw is given, a raw 8-bit file.
// False with *error set to one line naming the file and the problem.
bool read_stored_image(const std::string& path, const RawGeometry* raw, StoredImage* out,
                       std::string* error);
