// Generated scans through the program's own geometry: the ground truth's
// corner points give back the resolution, skew, orientation code and outer
// corners the generator used.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/run_state.h"
#include "base/units.h"
#include "target/geometry.h"
#include "support/generated_run.h"

namespace {

struct Outcome {
  short code;
  double ppi_h, ppi_v, skew_deg;
  double outer[4][2];  // UL, UR, LR, LL as the scan shows them
};

// Reads the data file and the scan like a streamlined run and runs
// initialize on the ground truth's three points.
Outcome run_geometry(const ScratchDir& dir, const Generated& g) {
  GeneratedRun run = open_generated_run(dir, g);
  Outcome o;
  o.code = initialize("t.txt", run.white, run.tif);
  o.ppi_h = rs.g_ppi_horz;
  o.ppi_v = rs.g_ppi_vert;
  o.skew_deg = rs.g_skew_avg * 180 / kPi;
  const float outer[4][2] = {{rs.g_test_pattern_xul, rs.g_test_pattern_yul},
                             {rs.g_test_pattern_xur, rs.g_test_pattern_yur},
                             {rs.g_test_pattern_xlr, rs.g_test_pattern_ylr},
                             {rs.g_test_pattern_xll, rs.g_test_pattern_yll}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) o.outer[i][j] = outer[i][j];
  TIFFClose(run.tif);
  free_run_state();
  reset_run_state();
  return o;
}

TEST(GeometryAcceptance, TruthCornersGiveBackTheRenderedGeometry) {
  struct Case {
    std::string rotate;
    short code;
  };
  for (const Case& cs : {Case{"0", 3}, Case{"90", 2}, Case{"180", 1}, Case{"270", 0}}) {
    SCOPED_TRACE(cs.rotate);
    ScratchDir dir;
    Generated g = generate(dir, {"--rotate", cs.rotate, "--skew", "0.6", "--ppi", "400"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    Outcome o = run_geometry(dir, g);
    EXPECT_EQ(o.code, cs.code);
    EXPECT_NEAR(o.ppi_h, 400, 0.01);
    EXPECT_NEAR(o.ppi_v, 400, 0.01);
    EXPECT_NEAR(o.skew_deg, 0.6, 1e-3);
    const char* keys[4] = {"outer_ul", "outer_ur", "outer_lr", "outer_ll"};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(keys[i]);
      EXPECT_NEAR(o.outer[i][0], g.truth.number(keys[i], 0), 0.02);
      EXPECT_NEAR(o.outer[i][1], g.truth.number(keys[i], 1), 0.02);
    }
  }
}

}  // namespace
