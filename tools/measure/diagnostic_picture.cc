// Row by row, so that a scan of any size costs a row of RGB and the PNG
// file it becomes.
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
  PngRows png(shrink.width(), shrink.height());
  std::vector<unsigned char> values(rs.g_scan_cols), rgb((size_t)rs.g_scan_cols * 3);
  for (unsigned y = 0; y < rs.g_scan_rows; y++) {
    const unsigned char* row = diagnostic_scan_row(rs.g_orientation, y, values.data());
    for (unsigned x = 0; x < rs.g_scan_cols; x++)
      for (int c = 0; c < 3; c++) rgb[(size_t)x * 3 + c] = colours[row[x]][c];
    if (const unsigned char* shrunk = shrink.add_row(rgb.data())) png.add_row(shrunk);
  }
  return png.finish();
}
