/*
 * Sets the input window in the run state to the full scan, then has read_in_image load it.
 */
#include "fuzz/image_load.h"

#include "base/run_state.h"
#include "image/image_loading.h"

void load_whole_scan(TIFF* tif, short turn, size_t max_pixels) {
  if ((size_t)rs.g_scan_cols * rs.g_scan_rows > max_pixels) return;
  rs.g_input_row_start = 0;
  rs.g_input_column_start = 0;
  rs.g_input_width = (short)rs.g_scan_cols;
  rs.g_input_height = (short)rs.g_scan_rows;
  // Last indices are inclusive: 100 columns give a last column of 99.
  rs.g_input_last_column = (short)(rs.g_scan_cols - 1);
  rs.g_input_last_row = (short)(rs.g_scan_rows - 1);
  rs.g_input_width_mo = rs.g_input_last_column;
  rs.g_input_height_mo = rs.g_input_last_row;
  read_in_image(tif, turn, "scan");
}
