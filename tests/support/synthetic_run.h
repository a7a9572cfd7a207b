// A fresh run state for stages that work on it: a patch table and a small
// synthetic working image.
#pragma once

#include <cstdlib>
#include <vector>

#include "base/image_memory.h"
#include "base/run_state.h"

// A fresh run state with a zero-filled patch table; the stages' allocations
// and the table go with the run state when the object ends. Create it
// before a ReportCapture: its reset would drop the capture's file.
class SyntheticRun {
 public:
  explicit SyntheticRun(unsigned patches) {
    reset_run_state();
    rs.g_test_pattern = static_cast<TargetPatch*>(calloc(patches, sizeof(TargetPatch)));
    rs.g_number_of_patches = patches;
    rs.g_skew_avg = 0.000001;
    rs.g_ppi_horz = rs.g_ppi_vert = 500;
  }
  ~SyntheticRun() {
    free_run_state();
    reset_run_state();
  }
  SyntheticRun(const SyntheticRun&) = delete;
  SyntheticRun& operator=(const SyntheticRun&) = delete;

  TargetPatch& patch(unsigned i) { return rs.g_test_pattern[i]; }

  // An 8-bit (bits 8) or 16-bit (bits 16) working image filled with `gray`.
  void make_image(unsigned width, unsigned height, int bits, int gray) {
    rs.g_bytes_per_pixel = bits > 8 ? 2 : 1;
    rs.g_max_pixel_value = (1 << bits) - 1;
    rs.g_total_image_width = width;
    rs.g_total_image_height = height;
    release_image_memory(rs.g_image_array);
    rs.g_image_array = map_image_memory((size_t)width * height * rs.g_bytes_per_pixel);
    for (size_t i = 0; i < (size_t)width * height; i++) store(i, gray);
  }
  void set_pixel(unsigned col, unsigned row, int gray) {
    store((size_t)row * rs.g_total_image_width + col, gray);
  }
  // Sets the axis-aligned measuring area of patch i to columns c0..c1 and
  // rows r0..r1; its width (mm) is made wide enough for the row walker.
  void set_area(unsigned i, int c0, int r0, int c1, int r1) {
    TargetPatch& p = rs.g_test_pattern[i];
    const int cols[4] = {c0, c1, c0, c1}, rows[4] = {r0, r0, r1, r1};
    for (int k = 0; k < 4; k++) {
      p.area_col[k] = cols[k];
      p.area_row[k] = rows[k];
    }
    p.width = (c1 - c0 + 1.5) / (0.8 * rs.g_ppi_horz) * 25.4;
    p.height = (r1 - r0 + 1.5) / (0.8 * rs.g_ppi_horz) * 25.4;
  }

 private:
  static void store(size_t i, int gray) {
    if (rs.g_bytes_per_pixel == 2)
      static_cast<unsigned short*>(rs.g_image_array)[i] = (unsigned short)gray;
    else
      static_cast<unsigned char*>(rs.g_image_array)[i] = (unsigned char)gray;
  }
};
