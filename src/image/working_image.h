// Bounds-checked access to the working image. Measuring areas may reach
// outside the image; every reader goes through these accessors.
#pragma once

#include "base/run_state.h"

// True when (col, row) lies inside the working image.
inline bool image_contains(long col, long row) {
  return rs.g_image_array && col >= 0 && row >= 0 && col < (long)rs.g_total_image_width &&
         row < (long)rs.g_total_image_height;
}

// Gray value of the working-image pixel (col, row), or -1 outside the image.
inline int image_pixel(long col, long row) {
  if (!image_contains(col, row)) return -1;
  const unsigned long i = (unsigned long)row * rs.g_total_image_width + (unsigned long)col;
  if (rs.g_bytes_per_pixel == 2) return ((const unsigned short*)rs.g_image_array)[i];
  return ((const unsigned char*)rs.g_image_array)[i];
}
