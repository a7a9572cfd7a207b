// The largest image the measurement takes: rows and columns are 16-bit
// signed in the working frame, the patch geometry and the row readers.
#pragma once

constexpr unsigned kMaxImageSide = 32767;

// True when both sides lie within 1..kMaxImageSide.
inline bool image_sides_fit(unsigned cols, unsigned rows) {
  return cols >= 1 && rows >= 1 && cols <= kMaxImageSide && rows <= kMaxImageSide;
}
