// Automatic refinement of the operator's three corner points of a sine target.
// A window of the scan around each point, read straight from the file and
// turned so that the corner patch lies toward its top-left, goes to the corner
// finder; a corner it cannot find keeps the operator's point, rounded.
#include "corners/corner_refine.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/rounding.h"
#include "base/run_state.h"
#include "corners/corner_finder.h"
#include "image/image_loading.h"

namespace {

// Pixels the window reaches beyond its half-size toward the corner patch.
const int kReach = 5;
// The finder's band width: a smaller window cannot show a corner.
const int kBand = 5;
// Coordinates beyond this lie far off any scan (rows and columns fit in 16
// bits), and a float that large is a whole number already.
const double kFarOff = 16777216.0;

// One entered point and the way its window is turned: the patch of the
// upper-right point lies to its right, that of the lower-left point below it.
struct CornerPoint {
  float* x;
  float* y;
  int* failed;
  bool columns_reversed;
  bool rows_reversed;
};

// The window clipped to the scan: columns xa..xb, rows ya..yb.
struct Window {
  long xa, xb, ya, yb;
  int cols() const { return (int)(xb - xa + 1); }
  int rows() const { return (int)(yb - ya + 1); }
};

bool roundable(double v) { return std::isfinite(v) && std::fabs(v) <= kFarOff; }

int sample(const unsigned char* row, long col) {
  if (rs.g_bytes_per_pixel != 2) return row[col];
  uint16_t v;
  std::memcpy(&v, row + 2 * col, sizeof v);
  return v;
}

// Large enough for one file row whatever the reader writes into it.
size_t row_buffer_bytes(TIFF* tif) {
  size_t bytes = 2 * (size_t)rs.g_scan_cols;
  if (rs.g_row_mem > 0) bytes = std::max(bytes, (size_t)rs.g_row_mem);
  if (tif) bytes = std::max(bytes, (size_t)TIFFScanlineSize(tif));
  return bytes;
}

// Reads the window's rows and looks for the corner; on success stores the
// refined point in *x, *y.
bool find_in_window(TIFF* tif, const CornerPoint& p, const Window& win, float* x, float* y) {
  const int cols = win.cols();
  const int rows = win.rows();
  std::vector<int> cells((size_t)cols * rows);
  std::vector<const int*> grid(rows);
  for (int r = 0; r < rows; ++r) grid[r] = cells.data() + (size_t)r * cols;

  std::vector<unsigned char> line(row_buffer_bytes(tif));
  for (long sy = win.ya; sy <= win.yb; ++sy) {
    read_scan_line(tif, line.data(), (short)sy);
    int* out = cells.data() + (size_t)(p.rows_reversed ? win.yb - sy : sy - win.ya) * cols;
    for (long sx = win.xa; sx <= win.xb; ++sx)
      out[p.columns_reversed ? win.xb - sx : sx - win.xa] = sample(line.data(), sx);
  }

  int cx, cy;
  if (!find_corner(grid.data(), cols, rows, &cx, &cy)) return false;
  // The found cell is the patch's last pixel as the turned window sees it;
  // the corner is that pixel's outer edge, half a pixel further on. On a
  // reversed axis "further on" points back toward lower scan coordinates.
  *x = (float)(p.columns_reversed ? win.xb - cx - 0.5 : win.xa + cx + 0.5);
  *y = (float)(p.rows_reversed ? win.yb - cy - 0.5 : win.ya + cy + 0.5);
  return true;
}

// Refines one point in place, or flags it and leaves it rounded.
void refine_point(TIFF* tif, const CornerPoint& p, bool window_ok, int w, int h) {
  if (!roundable(*p.x) || !roundable(*p.y)) {
    *p.failed = 1;
    return;
  }
  const int X = NINT(*p.x);
  const int Y = NINT(*p.y);
  *p.x = (float)X;
  *p.y = (float)Y;
  if (!window_ok) {
    *p.failed = 1;
    return;
  }

  const long x0 = (long)X - w / 2 - (p.columns_reversed ? 0 : kReach);
  const long y0 = (long)Y - h / 2 - (p.rows_reversed ? 0 : kReach);
  const long last_row = (long)std::min(rs.g_scan_rows, 32768u) - 1;
  const Window win{std::max(x0, 0L), std::min(x0 + w + 4, (long)rs.g_scan_cols - 1),
                   std::max(y0, 0L), std::min(y0 + h + 4, last_row)};
  // What is left of a window cut by the scan edge (nothing, for a point off
  // the scan) must still hold a band.
  if (win.xb - win.xa + 1 < kBand || win.yb - win.ya + 1 < kBand) {
    *p.failed = 1;
    return;
  }
  // A window as large as a huge scan (from a nonsensical resolution estimate)
  // may not fit in memory; that corner is then not refined.
  try {
    if (!find_in_window(tif, p, win, p.x, p.y)) *p.failed = 1;
  } catch (const std::bad_alloc&) {
    *p.failed = 1;
  }
}

}  // namespace

void refine_corner_coords(TIFF* tif) {
  // The window spans 30 percent of a corner patch.
  const double wd = rs.g_ppi_horz * 0.3 * rs.g_patch_width;
  const double hd = rs.g_ppi_vert * 0.3 * rs.g_patch_height;
  const bool window_ok = roundable(wd) && roundable(hd);
  const int w = window_ok ? NINT(wd) : 0;
  const int h = window_ok ? NINT(hd) : 0;

  const CornerPoint points[] = {
      {&rs.g_input_test_pattern_xul, &rs.g_input_test_pattern_yul, &rs.g_UL_auto_crnr_err, false,
       false},
      {&rs.g_input_test_pattern_xur, &rs.g_input_test_pattern_yur, &rs.g_UR_auto_crnr_err, true,
       false},
      {&rs.g_input_test_pattern_xll, &rs.g_input_test_pattern_yll, &rs.g_LL_auto_crnr_err, false,
       true},
  };
  for (const CornerPoint& p : points) refine_point(tif, p, window_ok, w, h);
}
