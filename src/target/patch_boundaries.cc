// Measuring areas: every patch shrunk by a margin that keeps the printed
// edges out of the measurement, mapped from target millimetres to
// working-image pixels through the measured resolution and skew.
#include "target/patch_boundaries.h"

#include <cmath>

#include "base/rounding.h"
#include "base/run_state.h"
#include "base/units.h"
#include "image/diagnostic_image.h"
#include "image/target_frame.h"

static constexpr double kMarginFraction = 0.1;  // of the patch size
static constexpr double kMinMarginPixels = 3;

// Margin (mm) for a patch side of `size` mm at `ppi` pixels per inch.
static double margin(double size, double ppi) {
  const double m = kMarginFraction * size;
  return (m / kMmPerInch * ppi < kMinMarginPixels) ? kMinMarginPixels * kMmPerInch / ppi : m;
}

void compute_patch_boundaries() {
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    TargetPatch& p = rs.g_test_pattern[i];
    const double mx = margin(p.width, rs.g_ppi_horz), my = margin(p.height, rs.g_ppi_vert);
    const double left = p.x + mx, right = p.x + p.width - mx;
    const double top = p.y + my, bottom = p.y + p.height - my;
    p.area_x[0] = left, p.area_x[1] = right, p.area_x[2] = left, p.area_x[3] = right;
    p.area_y[0] = top, p.area_y[1] = top, p.area_y[2] = bottom, p.area_y[3] = bottom;
    for (int j = 0; j < 4; j++) {
      double col, row;
      target_mm_to_working(p.area_x[j], p.area_y[j], &col, &row);
      p.area_col[j] = NINT(col);
      p.area_row[j] = NINT(row);
    }
    if (rs.g_image_array_modified) {
      draw_bound(p.area_col[0], p.area_row[0], p.area_col[1], p.area_row[1], 0, 0);
      draw_bound(p.area_col[1], p.area_row[1], p.area_col[3], p.area_row[3], 0, 0);
      draw_bound(p.area_col[3], p.area_row[3], p.area_col[2], p.area_row[2], 0, 0);
      draw_bound(p.area_col[2], p.area_row[2], p.area_col[0], p.area_row[0], 0, 0);
    }
  }
}
