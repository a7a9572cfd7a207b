// The copy lies in the working frame, a quarter or half turn from the scan
// for turned scans. It is shrunk in its own frame, row after row of memory,
// over the scan's cells turned the same way, so that each output pixel
// averages exactly the pixels it would in the scan's frame; only the small
// result is read turned back. Bands of the copy shrink, and bands of the
// picture compress, on the run's threads.
#include "diagnostic_picture.h"

#include <algorithm>
#include <vector>

#include "base/run_state.h"
#include "base/work_crew.h"
#include "image/diagnostic_image.h"
#include "image/scan_turn.h"
#include "report/png_image.h"

namespace {

// A scan axis's cell bounds along the copy's axis, counted from the far end
// when the turn runs that axis backwards.
std::vector<int> along_copy(const std::vector<int>& bounds, bool backwards) {
  if (!backwards) return bounds;
  std::vector<int> turned;
  for (auto b = bounds.rbegin(); b != bounds.rend(); ++b) turned.push_back(bounds.back() - *b);
  return turned;
}

// The scan's grid as the copy lies.
ShrinkGrid copy_grid(const ShrinkGrid& scan) {
  const long C = (long)rs.g_scan_cols - 1, R = (long)rs.g_scan_rows - 1;
  long col, row, col_x, row_x, col_y, row_y;
  turn_scan_point<long>(rs.g_orientation, 0, 0, C, R, &col, &row);
  turn_scan_point<long>(rs.g_orientation, 1, 0, C, R, &col_x, &row_x);
  turn_scan_point<long>(rs.g_orientation, 0, 1, C, R, &col_y, &row_y);
  ShrinkGrid copy;
  if (col_x != col) {  // the copy's columns run along the scan's
    copy.columns = along_copy(scan.columns, col_x < col);
    copy.rows = along_copy(scan.rows, row_y < row);
  } else {
    copy.columns = along_copy(scan.rows, col_y < col);
    copy.rows = along_copy(scan.columns, row_x < row);
  }
  return copy;
}

// Output rows a shrinking task takes.
const int kBandRows = 8;

// The copy shrunk over `grid`, as the copy lies.
RgbImage shrunk_copy(const ShrinkGrid& grid, WorkCrew& crew) {
  unsigned char colours[256][3];
  diagnostic_colours(colours);
  const PackedPalette palette(colours);
  RgbImage small;
  small.width = grid.width(), small.height = grid.height();
  small.rgb.resize((size_t)small.width * small.height * 3);
  const size_t stride = rs.g_total_image_width;
  const int bands = (small.height + kBandRows - 1) / kBandRows;
  crew.run((size_t)bands, [&](size_t k) {
    for (int y = (int)k * kBandRows, end = std::min(small.height, y + kBandRows); y < end; y++)
      shrink_indexed_row(grid, y, rs.g_image_array_modified + grid.rows[y] * stride, stride, palette,
                         small.rgb.data() + (size_t)y * small.width * 3);
  });
  return small;
}

}  // namespace

std::string diagnostic_picture_png(int max_side) {
  if (!rs.g_image_array_modified || rs.g_scan_cols == 0 || rs.g_scan_rows == 0) return "";
  const ShrinkGrid grid = shrink_grid((int)rs.g_scan_cols, (int)rs.g_scan_rows, max_side);
  WorkCrew crew(thread_count());
  const RgbImage small = shrunk_copy(copy_grid(grid), crew);
  const long last_x = grid.width() - 1, last_y = grid.height() - 1;
  // Picture pixel (x, y) is the small copy's pixel at the same turn.
  const PictureRows row = [&](int y, unsigned char* rgb) {
    long col, row0, col1, row1;
    turn_scan_point<long>(rs.g_orientation, 0, y, last_x, last_y, &col, &row0);
    turn_scan_point<long>(rs.g_orientation, 1, y, last_x, last_y, &col1, &row1);
    const long start = row0 * small.width + col, step = (row1 - row0) * small.width + (col1 - col);
    for (long x = 0; x <= last_x; x++)
      std::copy_n(small.rgb.data() + (start + x * step) * 3, 3, rgb + x * 3);
  };
  return encode_png(grid.width(), grid.height(), row, crew);
}
