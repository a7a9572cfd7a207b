// The image loader alone, timed in one process: reads each TIFF given into
// the working image as mtf does, turned by the code given with it (0 turn
// 90 cw, 1 turn 180, 2 turn 90 ccw, 3 as is), the images one after the
// other RUNS times, and prints one line of milliseconds per round.
//
// Usage: image_read RUNS IMAGE.tif CODE [IMAGE.tif CODE ...]
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/mtfexit.h"
#include "base/run_state.h"
#include "image/image_loading.h"
#include "image/tiff_format.h"

// Opens the TIFF and fills in what the input stage records about it.
static TIFF* open_scan(const char* path) {
  TIFF* tif = TIFFOpen(path, "rm");
  if (!tif) return nullptr;
  record_tiff_format(tif);
  record_sample_size();
  const unsigned cols = rs.g_scan_cols, rows = rs.g_scan_rows;
  rs.g_input_row_start = rs.g_input_column_start = 0;
  rs.g_input_last_row = rs.g_input_height_mo = (short)(rows - 1);
  rs.g_input_last_column = rs.g_input_width_mo = (short)(cols - 1);
  rs.g_input_width = (short)cols;
  rs.g_input_height = (short)rows;
  return tif;
}

static double timed_read(const char* path, short code) {
  reset_run_state();
  TIFF* tif = open_scan(path);
  if (!tif) {
    fprintf(stderr, "image_read: cannot open %s\n", path);
    exit(2);
  }
  const auto start = std::chrono::steady_clock::now();
  read_in_image(tif, code, path);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  TIFFClose(tif);
  free_run_state();
  return ms;
}

static int read_images(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    fprintf(stderr, "usage: image_read RUNS IMAGE.tif CODE [IMAGE.tif CODE ...]\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  for (int i = 0; i < runs; i++) {
    for (int a = 2; a < argc; a += 2)
      printf("%s%.3f", a > 2 ? " " : "", timed_read(argv[a], (short)atoi(argv[a + 1])));
    printf("\n");
  }
  return 0;
}

// A stage that ends the run ends the bench with its status, as it would mtf.
int main(int argc, char** argv) {
  try {
    return read_images(argc, argv);
  } catch (const ProgramEnd& end) {
    return end.status();
  }
}
