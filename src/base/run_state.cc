// The program-wide run state, and the release of what it owns.
#include "base/run_state.h"

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>

#include "base/image_memory.h"

RunState rs;

void reset_run_state() { rs = RunState{}; }

// Groups 1..number_of_averages are the only ones allocated: folding frees
// and clears every group it dissolves.
void free_density_groups() {
  if (rs.avg_index) {
    for (int g = 0; g <= rs.number_of_averages; g++) free(rs.avg_index[g]);
    free(rs.avg_index);
  }
  rs.avg_index = nullptr;
  rs.number_of_averages = 0;
}

// Frees a malloc'd field and clears it.
template <typename T>
static void free_field(T*& field) {
  free(field);
  field = nullptr;
}

void free_run_state() {
  if (rs.g_test_pattern) {
    for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
      free(rs.g_test_pattern[i].hist_high);
      free(rs.g_test_pattern[i].hist_low);
    }
  }
  free_field(rs.g_test_pattern);
  release_image_memory(rs.g_image_array);
  rs.g_image_array = nullptr;
  release_image_memory(rs.g_image_array_modified);
  rs.g_image_array_modified = nullptr;
  if (rs.dtif) TIFFClose(rs.dtif);
  rs.dtif = nullptr;
  free_density_groups();
  free_field(rs.grey_reflectance_pairs);
  rs.number_grey_pairs = 0;
  free_field(rs.sort_reflectance);
  free_field(rs.g_mod_peak_array);
  free_field(rs.g_mod_valley_array);
  free_field(rs.g_modulation_array);
  if (rs.mtftmp) fclose(rs.mtftmp);
  rs.mtftmp = nullptr;
}
