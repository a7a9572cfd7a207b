/*
 * Builds a small artificial target in the run state, places it in a scan with known skew,
 * resolution and orientation, and renders the pixels such a scan would hold. A target has to be
 * installed first, because both the operator's corner points and the rendering read its patches
 * from the run state. Positions go from target millimetres to the upright working frame and from
 * there, by a quarter or half turn, to the scan; rendering takes the same path backwards for each
 * pixel. The two directions must stay exact inverses, or the corner points no longer match the
 * picture.
 */
#include "target/synthetic_target.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/run_state.h"
#include "base/units.h"

namespace {

struct Spec {
  const char* name;
  short kind;
  int corner;
  double x, y, w, h, density, modulation, frequency;
};

// Replaces the installed target, freeing the previous patch table, so it may be called repeatedly.
// Reflectance is derived from density as 10 to the power -density: 1.5 gives about 0.032, and the
// 0 of the sine and bar patches gives 1.
void install(const Spec* specs, unsigned n) {
  free(rs.g_test_pattern);
  rs.g_test_pattern = (TargetPatch*)calloc(n, sizeof(TargetPatch));
  rs.g_number_of_patches = n;
  for (unsigned i = 0; i < n; i++) {
    TargetPatch& t = rs.g_test_pattern[i];
    strcpy(t.name, specs[i].name);
    strcpy(t.label, specs[i].name);
    t.kind = specs[i].kind;
    t.corner = specs[i].corner;
    t.x = specs[i].x, t.y = specs[i].y, t.width = specs[i].w, t.height = specs[i].h;
    t.density = specs[i].density;
    t.reflectance = std::pow(10.0, -specs[i].density);
    t.modulation = specs[i].modulation;
    t.frequency = specs[i].frequency;
  }
  rs.g_target_width_in_mm = kTargetWidthMm;
  rs.g_target_height_in_mm = kTargetHeightMm;
  rs.g_target_width = kTargetWidthMm / kMmPerInch;
  rs.g_target_height = kTargetHeightMm / kMmPerInch;
  rs.g_obj_img_scale = 1.0;
}

// Inverse of the loader's turn: working (c, r) back to the scan.
void working_to_scan(const Placement& p, double c, double r, double* x, double* y) {
  // Largest column and row of the scan, used to mirror an axis. With code 0 and a 560 x 400
  // working frame the scan is 400 x 560, so working (0, 0) lands at x = 0, y = 559, the lower-left
  // pixel.
  const double C = scan_cols(p) - 1.0, R = scan_rows(p) - 1.0;
  switch (p.code) {
    case 0:
      *x = r, *y = R - c;
      break;
    case 1:
      *x = C - c, *y = R - r;
      break;
    case 2:
      *x = C - r, *y = c;
      break;
    default:
      *x = c, *y = r;
      break;
  }
}

}  // namespace

void install_sine_target() {
  const Spec specs[] = {
      {"CUL", 1, 1, 0, 0, 8, 8, 1.5, 0, 0},      {"CUR", 1, 1, 52, 0, 8, 8, 1.5, 0, 0},
      {"CLR", 1, 1, 52, 32, 8, 8, 1.5, 0, 0},    {"CLL", 1, 1, 0, 32, 8, 8, 1.5, 0, 0},
      {"WHITE", 1, 0, 14, 3, 12, 9, 0.05, 0, 0}, {"GRAY", 1, 0, 34, 3, 12, 9, 0.7, 0, 0},
      {"S1", 0, 0, 12, 18, 36, 16, 0, 0.6, 1.0},
  };
  install(specs, 7);
  rs.g_bartarget = 0;
  rs.g_corners_read = 4;
  // The corner patches come first in the table, clockwise from the upper left, so corner k is
  // simply patch k.
  for (int k = 0; k < 4; k++) rs.g_test_pattern_corner[k] = k;
}

void install_bar_target() {
  const Spec specs[] = {
      {"B1", 0, 0, 5, 5, 20, 10, 0, 0.9, 2.0},
      {"B2", 0, 0, 30, 5, 10, 10, 0, 0.9, 4.0},
      {"FAKE0", 1, 1, 0, 0, 0, 0, 0, 0, 0},
      {"FAKE1", 1, 1, kTargetWidthMm, 0, 0, 0, 0, 0, 0},
      {"FAKE2", 1, 1, kTargetWidthMm, kTargetHeightMm, 0, 0, 0, 0, 0},
      {"FAKE3", 1, 1, 0, kTargetHeightMm, 0, 0, 0, 0, 0},
  };
  install(specs, 6);
  rs.g_bartarget = 1;
  rs.g_corners_read = 4;
  // The two bar patches occupy indices 0 and 1, so corner k is record 2 + k. Adding a bar patch
  // means changing this offset.
  for (int k = 0; k < 4; k++) rs.g_test_pattern_corner[k] = 2 + k;
}

unsigned scan_cols(const Placement& p) {
  // Codes 0 and 2 are quarter turns, which exchange width and height between working frame and
  // scan.
  return (p.code == 0 || p.code == 2) ? p.work_h : p.work_w;
}
unsigned scan_rows(const Placement& p) {
  return (p.code == 0 || p.code == 2) ? p.work_w : p.work_h;
}

void working_point(const Placement& p, double x_mm, double y_mm, double* col, double* row) {
  const double H = x_mm / kMmPerInch * p.ppi_h, V = y_mm / kMmPerInch * p.ppi_v;
  // Millimetres are scaled per axis before the rotation. With skew 0.02 at 300 ppi, a point 25.4
  // mm to the right lies about 6 pixels lower, so positive skew drops the right-hand side.
  const double s = std::sin(p.skew), k = std::cos(p.skew);
  *col = p.origin_col + k * H - s * V;
  *row = p.origin_row + s * H + k * V;
}

void scan_point(const Placement& p, double x_mm, double y_mm, double* x, double* y) {
  double c, r;
  working_point(p, x_mm, y_mm, &c, &r);
  working_to_scan(p, c, r, x, y);
}

void target_corner(int k, double* x_mm, double* y_mm) {
  *x_mm = (k == 1 || k == 2) ? kTargetWidthMm : 0;
  *y_mm = (k == 2 || k == 3) ? kTargetHeightMm : 0;
}

void set_operator_corners(const Placement& p) {
  // Inner corner of corner patch k, as the geometry defines it.
  auto inner = [](int k, double* x, double* y) {
    // The inner corner is the one facing the middle of the target: for the upper-left patch its
    // lower right at (8, 8), for the lower-right patch its upper left at (52, 32). Zero-size
    // records yield their own position.
    const TargetPatch& t = rs.g_test_pattern[rs.g_test_pattern_corner[k]];
    *x = t.x + ((k == 0 || k == 3) ? t.width : 0);
    *y = t.y + ((k == 0 || k == 1) ? t.height : 0);
  };
  double ix, iy, x, y;
  // The operator names corners as seen in the scan, so target corner numbers shift with the code:
  // upper left is code + 1, upper right code + 2, lower left code. Upright, with code 3, these are
  // 0, 1 and 3.
  inner((p.code + 1) % 4, &ix, &iy);
  scan_point(p, ix, iy, &x, &y);
  rs.g_input_test_pattern_xul = (float)x, rs.g_input_test_pattern_yul = (float)y;
  inner((p.code + 2) % 4, &ix, &iy);
  scan_point(p, ix, iy, &x, &y);
  rs.g_input_test_pattern_xur = (float)x, rs.g_input_test_pattern_yur = (float)y;
  inner(p.code % 4, &ix, &iy);
  scan_point(p, ix, iy, &x, &y);
  rs.g_input_test_pattern_xll = (float)x, rs.g_input_test_pattern_yll = (float)y;
  rs.g_scan_orient = (p.code == 0 || p.code == 2) ? 1 : 0;
  rs.g_scan_cols = scan_cols(p);
  rs.g_scan_rows = scan_rows(p);
}

TestScan render_sine_scan(const Placement& p) {
  TestScan scan;
  scan.cols = scan_cols(p);
  scan.rows = scan_rows(p);
  scan.values.resize((size_t)scan.cols * scan.rows);
  const double s = std::sin(p.skew), k = std::cos(p.skew);
  const double C = scan.cols - 1.0, R = scan.rows - 1.0;
  for (unsigned y = 0; y < scan.rows; y++) {
    for (unsigned x = 0; x < scan.cols; x++) {
      // Scan pixel -> working pixel (the loader's turn) -> target mm.
      double c = x, r = y;
      switch (p.code) {
        case 0:
          c = R - y, r = x;
          break;
        case 1:
          c = C - x, r = R - y;
          break;
        case 2:
          c = y, r = C - x;
          break;
        default:
          break;
      }
      const double dc = c - p.origin_col, dr = r - p.origin_row;
      // This undoes the rotation of working_point by swapping the sign of the sine terms, then
      // divides by the resolution of each axis.
      const double X = (k * dc + s * dr) / p.ppi_h * kMmPerInch;
      const double Y = (-s * dc + k * dr) / p.ppi_v * kMmPerInch;
      uint16_t v = 30;
      if (X >= 0 && X < kTargetWidthMm && Y >= 0 && Y < kTargetHeightMm) {
        v = 160;
        // There is no early exit, so a later patch would win where two overlap; the patches of the
        // sine target do not.
        for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
          const TargetPatch& t = rs.g_test_pattern[i];
          if (X < t.x || X >= t.x + t.width || Y < t.y || Y >= t.y + t.height) continue;
          // The wave starts at the patch's left edge and swings between 78 and 178, so at 1
          // cycle/mm the 36 mm patch holds 36 periods. Among the flat patches, the density limit
          // of 0.1 makes WHITE (0.05) the brightest area at 245 and GRAY (0.7) 110.
          if (t.kind == 0)
            v = (uint16_t)std::lround(128 + 50 * std::sin(2 * kPi * t.frequency * (X - t.x)));
          else
            v = t.corner ? 40 : (t.density < 0.1 ? 245 : 110);
        }
      }
      scan.values[(size_t)y * scan.cols + x] = v;
    }
  }
  return scan;
}
