/*
 * Fills the global run state from a generated target and its ground truth, so that tests can call
 * measuring stages directly. Opening resets the state first, and the release frees and resets it
 * again, but the TIFF handle stays with the caller.
 */
#include "support/generated_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/run_state.h"
#include "driver/run_loop.h"
#include "image/tiff_format.h"
#include "target/target_data.h"
#include "tone/density.h"

GeneratedRun open_generated_run(const ScratchDir& dir, const Generated& g) {
  reset_run_state();
  GeneratedRun run;
  // EXPECT is used because ASSERT cannot return from a function that has a result.
  EXPECT_EQ(get_target_data(dir.file("t.txt").c_str(), &run.white, &run.black, &run.lowfreq), 1);
  run.tif = TIFFOpen(g.image_path.c_str(), "r");
  EXPECT_NE(run.tif, nullptr);
  if (!run.tif) return run;
  record_tiff_format(run.tif);
  record_sample_size();
  rs.g_obj_img_scale = 1.0;
  // A direction starting with "H" gives 0, any other 1.
  rs.g_scan_orient = g.truth.item.at("direction")[0] == "H" ? 0 : 1;
  rs.g_input_test_pattern_xul = (float)g.truth.number("corner_ul", 0);
  rs.g_input_test_pattern_yul = (float)g.truth.number("corner_ul", 1);
  rs.g_input_test_pattern_xur = (float)g.truth.number("corner_ur", 0);
  rs.g_input_test_pattern_yur = (float)g.truth.number("corner_ur", 1);
  rs.g_input_test_pattern_xll = (float)g.truth.number("corner_ll", 0);
  rs.g_input_test_pattern_yll = (float)g.truth.number("corner_ll", 1);
  return run;
}

void release_generated_run() {
  // Freeing comes before the reset, while the run state still refers to the allocations.
  free_run_state();
  reset_run_state();
}
