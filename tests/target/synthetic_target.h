// A small synthetic target and its scan: the patch table of a sine target
// (four corner patches, a white and a gray density patch, one sine patch) or
// of a bar target, placed in a scan by orientation code, skew and resolution.
#pragma once

#include "support/test_images.h"

// How the target lies: its outer upper-left corner in the working (upright)
// frame, its skew there, the resolutions, and the turn that gives the scan.
struct Placement {
  short code = 3;   // orientation code that turns the scan upright
  double skew = 0;  // radians, positive clockwise on the screen
  double ppi_h = 300, ppi_v = 300;
  double origin_col = 40, origin_row = 30;  // outer upper-left corner, working frame
  unsigned work_w = 800, work_h = 560;      // working-frame size
};

constexpr double kTargetWidthMm = 60, kTargetHeightMm = 40;
constexpr unsigned kWhitePatch = 4;

// Fills rs.g_test_pattern (calloc) and the target fields with the sine target.
void install_sine_target();

// Fills the table with a bar target of the same size: two bar patches
// followed by the four zero-size corner records.
void install_bar_target();

// Scan size for the placement (the working size, swapped for codes 0 and 2).
unsigned scan_cols(const Placement& p);
unsigned scan_rows(const Placement& p);

// Target point (mm) in the working frame and in the scan.
void working_point(const Placement& p, double x_mm, double y_mm, double* col, double* row);
void scan_point(const Placement& p, double x_mm, double y_mm, double* x, double* y);

// Sets the operator's three corner points (inner corners of the corner patches
// as they appear at the scan's upper left, upper right and lower left), the
// direction and the scan size.
void set_operator_corners(const Placement& p);

// Target corner k (0 UL, 1 UR, 2 LR, 3 LL) in mm.
void target_corner(int k, double* x_mm, double* y_mm);

// The rendered 8-bit scan of the sine target: paper 160, corner patches 40,
// white patch 245, gray patch 110, the sine patch around 128, background 30.
TestScan render_sine_scan(const Placement& p);
