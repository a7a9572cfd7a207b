// The turn that brings a scan upright, as a map from scan positions to
// working-frame positions. Codes: 0 turns 90 degrees clockwise, 1 by 180
// degrees, 2 90 degrees counter-clockwise, 3 leaves the scan as it is.
#pragma once

// Maps the scan position (x, y) into the working frame. last_col and
// last_row are the scan's largest column and row (width - 1, height - 1);
// pixel indices and fractional corner points use the same rule.
template <typename T>
inline void turn_scan_point(short code, T x, T y, T last_col, T last_row, T* col, T* row) {
  switch (code) {
    case 0:
      *col = last_row - y;
      *row = x;
      break;
    case 1:
      *col = last_col - x;
      *row = last_row - y;
      break;
    case 2:
      *col = y;
      *row = last_col - x;
      break;
    default:
      *col = x;
      *row = y;
      break;
  }
}
