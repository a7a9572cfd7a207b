// How the target lies in the scan. Sine targets: the white patch is looked
// for where each of the two remaining ways of lying would put it, and the
// brighter place decides. Bar targets: the operator's direction and rotation.
#include "target/orientation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/allocation.h"
#include "base/rounding.h"
#include "base/run_state.h"
#include "base/units.h"
#include "image/image_loading.h"


short bar_target_orientation() {
  if (rs.g_scan_orient == 0) return (rs.g_upright == 0 || rs.g_upright == 90) ? 3 : 1;
  return (rs.g_upright == 0 || rs.g_upright == -90) ? 0 : 2;
}

void do_white_patch(unsigned char* buf, TIFF* tif, double* sum, unsigned* count, short first_row,
                    short end_row, short first_col, short last_col) {
  // Only the part of the box inside the scan is read.
  const long row0 = std::max<long>(first_row, 0);
  const long row_end = std::min<long>(end_row, (long)rs.g_scan_rows);
  const long col0 = std::max<long>(first_col, 0);
  const long col1 = std::min<long>(last_col, (long)rs.g_scan_cols - 1);
  for (long row = row0; row < row_end; row++) {
    read_scan_line(tif, buf, (short)row);
    for (long col = col0; col <= col1; col++) {
      *sum += (rs.g_bytes_per_pixel == 2) ? ((const unsigned short*)buf)[col] : buf[col];
      (*count)++;
    }
  }
}

struct Hypothesis {
  double offset_x, offset_y;  // white patch relative to the reference inner corner, mm
  double theta;               // turn of the target in the scan, radians
  double px, py;              // pixels per inch along scan columns and rows
  float origin_x, origin_y;   // scan corner point holding the reference inner corner
  short code;                 // orientation code when this hypothesis is the brighter
};

// Mean gray of the scan inside the bounding box of the sampling square as
// this hypothesis maps it; false when no pixel of the box lies in the scan.
// The square is turned in inches and then sampled along the scan's own
// columns and rows (px, py), unlike the working frame's mapping
// (image/target_frame.h), which scales along the target's edges first.
static bool hypothesis_mean(const Hypothesis& h, const TargetPatch& w, unsigned char* buf,
                            TIFF* tif, double* mean) {
  const double c = std::cos(h.theta), s = std::sin(h.theta);
  short min_col = 0, max_col = 0, min_row = 0, max_row = 0;
  for (int j = 0; j < 4; j++) {
    const double X = (h.offset_x + w.area_x[j]) / kMmPerInch;
    const double Y = (h.offset_y + w.area_y[j]) / kMmPerInch;
    const short col = (short)std::clamp(NINT((c * X - s * Y) * h.px + h.origin_x), -32768, 32767);
    const short row = (short)std::clamp(NINT((s * X + c * Y) * h.py + h.origin_y), -32768, 32767);
    if (j == 0 || col < min_col) min_col = col;
    if (j == 0 || col > max_col) max_col = col;
    if (j == 0 || row < min_row) min_row = row;
    if (j == 0 || row > max_row) max_row = row;
  }
  double sum = 0;
  unsigned count = 0;
  do_white_patch(buf, tif, &sum, &count, min_row, max_row, min_col, max_col);
  if (count == 0) return false;
  *mean = sum / count;
  return true;
}

// Row buffer of four file rows, as the row reader fills at most one.
static unsigned char* row_buffer(TIFF* tif) {
  return (unsigned char*)calloc_or_end(file_row_bytes(tif), 4,
                                      "\nCan't allocate memory for scanline buffer!\n\n");
}

short get_orientation(TIFF* tif, unsigned white) {
  TargetPatch& w = rs.g_test_pattern[white];
  // A centred square of 4/9 of the patch's smaller side, corners UL, UR, LL, LR.
  const double e = std::min(w.width, w.height) * 4 / 9;
  const double left = (w.width - e) / 2, right = (w.width + e) / 2;
  const double top = (w.height - e) / 2, bottom = (w.height + e) / 2;
  w.area_x[0] = left, w.area_x[1] = right, w.area_x[2] = left, w.area_x[3] = right;
  w.area_y[0] = top, w.area_y[1] = top, w.area_y[2] = bottom, w.area_y[3] = bottom;

  const TargetPatch& ur = rs.g_test_pattern[rs.g_test_pattern_corner[1]];
  const TargetPatch& lr = rs.g_test_pattern[rs.g_test_pattern_corner[2]];
  const double dx = w.x - ur.x, dy = w.y - (ur.y + ur.height);
  const double dxL = w.x - lr.x, dyL = w.y - lr.y;

  Hypothesis a, b;
  if (rs.g_scan_orient == 0) {
    a = {dx,
         dy,
         rs.g_skew_vert,
         rs.g_ppi_horz,
         rs.g_ppi_vert,
         rs.g_input_test_pattern_xur,
         rs.g_input_test_pattern_yur,
         3};
    b = {dx,
         dy,
         kPi + rs.g_skew_avg,
         rs.g_ppi_horz,
         rs.g_ppi_vert,
         rs.g_input_test_pattern_xll,
         rs.g_input_test_pattern_yll,
         1};
  } else {
    a = {dx,
         dy,
         rs.g_skew_horz - kPi / 2,
         rs.g_ppi_vert,
         rs.g_ppi_horz,
         rs.g_input_test_pattern_xul,
         rs.g_input_test_pattern_yul,
         0};
    b = {dxL,
         dyL,
         rs.g_skew_avg + kPi / 2,
         rs.g_ppi_vert,
         rs.g_ppi_horz,
         rs.g_input_test_pattern_xll,
         rs.g_input_test_pattern_yll,
         2};
  }

  // A scan line that cannot be read ends the run inside the means.
  const std::unique_ptr<unsigned char[], FreeRoom> buf(row_buffer(tif));
  double mean_a = 0, mean_b = 0;
  const bool found_a = hypothesis_mean(a, w, buf.get(), tif, &mean_a);
  const bool found_b = hypothesis_mean(b, w, buf.get(), tif, &mean_b);
  return (found_a && (!found_b || mean_a > mean_b)) ? a.code : b.code;
}
