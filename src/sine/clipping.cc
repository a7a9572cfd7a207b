#include "sine/clipping.h"

#include <cstdio>

#include "base/run_state.h"
#include "image/area_walk.h"
#include "image/working_image.h"

// Above this share the flattened tips pull the peak of a patch down by
// more than its noise does (a 12 % low peak from a few per cent of the area
// at gray 0 on a sharpening camera); the device fit refuses a patch at the
// same share.
static const double kClippedShare = 0.01;

static void count_area(unsigned j, TargetPatch& p) {
  p.area_pixels = p.dark_clipped = p.light_clipped = 0;
  const long last_col = (long)rs.g_total_image_width - 1;
  start_area_walk(j);
  while (next_ep_pair((int)j)) {
    if (rs.g_cr < 0 || (unsigned)rs.g_cr >= rs.g_total_image_height) continue;
    const long from = rs.g_lc < 0 ? 0 : rs.g_lc, to = rs.g_rc > last_col ? last_col : rs.g_rc;
    for (long c = from; c <= to; c++) {
      const int gray = image_pixel(c, rs.g_cr);
      p.area_pixels++;
      p.dark_clipped += gray == 0;
      p.light_clipped += gray == rs.g_max_pixel_value;
    }
  }
}

void measure_clipping() {
  for (unsigned j = 0; j < rs.g_number_of_patches; j++)
    if (rs.g_test_pattern[j].kind == 0 && rs.g_image_array) count_area(j, rs.g_test_pattern[j]);
}

double clipped_fraction(long area_pixels, long dark, long light) {
  return area_pixels > 0 ? (double)(dark + light) / (double)area_pixels : -1;
}

bool is_clipped(double fraction) { return fraction > kClippedShare; }

std::string clipping_problem(double frequency, long area_pixels, long dark, long light,
                             int top_gray) {
  if (!is_clipped(clipped_fraction(area_pixels, dark, light))) return "";
  char text[200];
  const double to_percent = 100.0 / (double)area_pixels;
  const int n = snprintf(text, sizeof text, "the patch at %g cy/mm is clipped: ", frequency);
  std::string line(text, (size_t)n);
  if (dark > 0) {
    snprintf(text, sizeof text, "%.1f %% of its pixels at gray 0", dark * to_percent);
    line += text;
  }
  if (light > 0) {
    snprintf(text, sizeof text,
             dark > 0 ? " and %.1f %% at gray %d" : "%.1f %% of its pixels at gray %d",
             light * to_percent, top_gray);
    line += text;
  }
  return line + "; its peak reads low";
}
