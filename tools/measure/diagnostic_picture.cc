// Row by row, so that a scan of any size costs a row of palette values and
// the PNG file it becomes.
#include "diagnostic_picture.h"

#include <vector>

#include "base/run_state.h"
#include "image/diagnostic_image.h"
#include "png_image.h"

std::string diagnostic_picture_png(int max_side) {
  if (!rs.g_image_array_modified || rs.g_scan_cols == 0 || rs.g_scan_rows == 0) return "";
  unsigned char colours[256][3];
  diagnostic_colours(colours);
  ShrinkingRows shrink((int)rs.g_scan_cols, (int)rs.g_scan_rows, max_side);
  shrink.set_palette(colours);
  PngRows png(shrink.width(), shrink.height());
  std::vector<unsigned char> values(rs.g_scan_cols);
  for (unsigned y = 0; y < rs.g_scan_rows; y++) {
    const unsigned char* row = diagnostic_scan_row(rs.g_orientation, y, values.data());
    if (const unsigned char* shrunk = shrink.add_indexed_row(row)) png.add_row(shrunk);
  }
  return png.finish();
}
