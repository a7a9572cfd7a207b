// Where a point of the target, given in millimetres from its upper-left
// corner, lies in the working image, and back.
#pragma once

#include <cmath>

#include "base/run_state.h"
#include "base/units.h"

// Working-image column and row (unrounded) of the target point (x_mm, y_mm):
// scaled by the measured resolutions and turned by the mean skew about the
// upper-left corner point. Reads g_ppi_horz, g_ppi_vert, g_skew_avg and
// g_test_pattern_xul, g_test_pattern_yul.
inline void target_mm_to_working(double x_mm, double y_mm, double* col, double* row) {
  const double s = std::sin(rs.g_skew_avg), k = std::cos(rs.g_skew_avg);
  const double X = x_mm / kMmPerInch * rs.g_ppi_horz, Y = y_mm / kMmPerInch * rs.g_ppi_vert;
  *col = k * X - s * Y + rs.g_test_pattern_xul;
  *row = s * X + k * Y + rs.g_test_pattern_yul;
}

// The target point, millimetres from the upper-left corner, that lies at
// working-image column and row (unrounded): the inverse of
// target_mm_to_working, reading the same fields.
inline void working_to_target_mm(double col, double row, double* x_mm, double* y_mm) {
  const double s = std::sin(rs.g_skew_avg), k = std::cos(rs.g_skew_avg);
  const double dc = col - rs.g_test_pattern_xul, dr = row - rs.g_test_pattern_yul;
  *x_mm = (k * dc + s * dr) * kMmPerInch / rs.g_ppi_horz;
  *y_mm = (k * dr - s * dc) * kMmPerInch / rs.g_ppi_vert;
}
