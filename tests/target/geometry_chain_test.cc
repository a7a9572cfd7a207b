// From corner points to measuring areas on rendered scans: the same target
// scanned upright, upside down and turned either way must give the same
// geometry and the same patch pixels in the working frame.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/run_state.h"
#include "support/scratch_dir.h"
#include "image/image_loading.h"
#include "base/image_memory.h"
#include "support/test_images.h"
#include "target/geometry.h"
#include "target/patch_boundaries.h"
#include "target/synthetic_target.h"

namespace {

struct Measured {
  short code;
  double skew, ppi_h, ppi_v;
  std::vector<int> cols, rows;
};

Measured measure(const Placement& p, const std::string& path) {
  reset_run_state();
  install_sine_target();
  set_operator_corners(p);
  write_test_tiff(path, render_sine_scan(p), 8, 1);
  TIFF* tif = open_test_tiff(path);
  strcpy(rs.image_filename, path.c_str());
  Measured m;
  m.code = initialize("target.txt", kWhitePatch, tif);
  read_in_image(tif, m.code, rs.image_filename);
  compute_patch_boundaries();
  m.skew = rs.g_skew_avg, m.ppi_h = rs.g_ppi_horz, m.ppi_v = rs.g_ppi_vert;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++)
    for (int j = 0; j < 4; j++) {
      m.cols.push_back(rs.g_test_pattern[i].area_col[j]);
      m.rows.push_back(rs.g_test_pattern[i].area_row[j]);
    }
  TIFFClose(tif);
  free_run_state();
  reset_run_state();
  return m;
}

TEST(GeometryChain, EveryOrientationGivesTheSameWorkingFrameGeometry) {
  ScratchDir dir;
  Placement p;
  // One resolution for both axes: with unequal ones the three-point fit is
  // biased differently for each set of corner patches, by a few hundredths ppi.
  p.skew = 0.012, p.ppi_h = p.ppi_v = 201;
  p.origin_col = 40.3, p.origin_row = 30.7;
  p.work_w = 560, p.work_h = 400;
  std::vector<Measured> results;
  for (short code : {3, 1, 0, 2}) {
    p.code = code;
    results.push_back(measure(p, dir.file("scan" + std::to_string(code) + ".tif")));
  }
  // Measuring-area corners of the synthetic truth, rounded.
  install_sine_target();
  rs.g_ppi_horz = p.ppi_h, rs.g_ppi_vert = p.ppi_v;
  for (const Measured& m : results) {
    SCOPED_TRACE(m.code);
    EXPECT_NEAR(m.skew, p.skew, 1e-5);
    EXPECT_NEAR(m.ppi_h, p.ppi_h, 0.01);
    EXPECT_NEAR(m.ppi_v, p.ppi_v, 0.01);
    EXPECT_EQ(m.cols, results[0].cols);
    EXPECT_EQ(m.rows, results[0].rows);
  }
  EXPECT_EQ(results[0].code, 3);
  EXPECT_EQ(results[1].code, 1);
  EXPECT_EQ(results[2].code, 0);
  EXPECT_EQ(results[3].code, 2);
  // The areas lie where the target put them (within the rounding).
  for (unsigned i = 0; i < 7; i++) {
    const TargetPatch& t = rs.g_test_pattern[i];
    const double mx = std::max(0.1 * t.width, 3 * 25.4 / p.ppi_h),
                 my = std::max(0.1 * t.height, 3 * 25.4 / p.ppi_v);
    const double ax[4] = {t.x + mx, t.x + t.width - mx, t.x + mx, t.x + t.width - mx};
    const double ay[4] = {t.y + my, t.y + my, t.y + t.height - my, t.y + t.height - my};
    for (int j = 0; j < 4; j++) {
      double c, r;
      working_point(p, ax[j], ay[j], &c, &r);
      EXPECT_NEAR(results[0].cols[4 * i + j], c, 0.51) << t.name << " corner " << j;
      EXPECT_NEAR(results[0].rows[4 * i + j], r, 0.51) << t.name << " corner " << j;
    }
  }
  free_run_state();
  reset_run_state();
}

}  // namespace
