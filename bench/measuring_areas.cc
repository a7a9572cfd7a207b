// Runs mtf's own run loop, with its command line and standard input, and
// after the stages of each image writes the pixels of every patch's
// measuring area to measuring_areas.txt, as the stages walked them: per
// patch a line "patch NAME ROWS" (ROWS: the image rows averaged into one
// profile, 0 for a density patch), then one line "row first last" per row
// of the area, its inclusive span of working-image columns. Two runs on one
// scan whose files are equal read the same pixels in the same groups of
// rows, so their tables differ only through what the stages compute from
// those pixels.
//
// Usage: measuring_areas [mtf's options and arguments]
#include <cstdio>

#include "base/mtfexit.h"
#include "base/run_state.h"
#include "driver/run_loop.h"
#include "image/area_walk.h"

namespace {

void write_measuring_areas(void*) {
  FILE* out = fopen("measuring_areas.txt", "w");
  if (!out) return;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    fprintf(out, "patch %s %d\n", p.name, p.kind == 0 ? p.rows_averaged : 0);
    start_area_walk(i);
    while (next_ep_pair((int)i)) fprintf(out, "%d %d %d\n", rs.g_cr, rs.g_lc, rs.g_rc);
  }
  fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  set_after_stages_hook(write_measuring_areas, nullptr);
  try {
    run_program(argc, argv);
  } catch (const ProgramEnd& end) {
    return end.status();
  }
}
