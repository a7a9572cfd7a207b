// Generated targets of known MTF measured through the program's own stages
// (data file, geometry, image loading, patch boundaries, density patches,
// sine sampling): every peak MTF up to 80 % of the Nyquist frequency lies
// within 0.03 of the ground truth's grid-limited value.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "driver/run_loop.h"
#include "support/generated_run.h"

namespace {

struct PatchResult {
  double frequency, peak_mtf;
};

// Runs the measuring stages on a generated target as a streamlined run
// with option c `curve` would, from the ground truth's corner points.
std::vector<PatchResult> measure(const ScratchDir& dir, const Generated& g, char curve) {
  GeneratedRun run = open_generated_run(dir, g);
  if (!run.tif) return {};
  rs.g_user_requestcurve = rs.g_followcurve = curve;
  run_stages(run.tif, run.white, run.black, run.lowfreq);
  std::vector<PatchResult> out;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind == 0) out.push_back({p.frequency, p.peak_mtf});
  }
  TIFFClose(run.tif);
  release_generated_run();
  return out;
}

struct Target {
  std::string ppi, bits, rotate, skew;
};

TEST(GeneratedTargetMtf, PeakMtfFollowsTheGroundTruth) {
  for (const Target& t : {Target{"500", "8", "0", "0"}, Target{"500", "16", "90", "2"},
                          Target{"500", "8", "180", "-2"}, Target{"1000", "8", "0", "-2"},
                          Target{"1000", "16", "270", "0.4"}, Target{"1000", "16", "0", "2"}}) {
    SCOPED_TRACE(t.ppi + " ppi, " + t.bits + " bits, turned " + t.rotate + ", skew " + t.skew);
    ScratchDir dir;
    const Generated g =
        generate(dir, {"--ppi", t.ppi, "--bits", t.bits, "--rotate", t.rotate, "--skew", t.skew});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const double nyquist = atof(t.ppi.c_str()) / 50.8;
    // The straight line, the automatic choice and piecewise interpolation
    // all follow a linear tone curve.
    for (char curve : {6, 0, 5}) {
      SCOPED_TRACE(testing::Message() << "option c " << (int)curve);
      const std::vector<PatchResult> measured = measure(dir, g, curve);
      ASSERT_EQ(measured.size(), g.truth.patches.size());
      for (size_t i = 0; i < measured.size(); i++) {
        const std::vector<std::string>& truth = g.truth.patches[i];
        const double f = atof(truth[1].c_str()), grid = atof(truth[4].c_str());
        ASSERT_NEAR(measured[i].frequency, f, 1e-9);
        if (f <= 0.8 * nyquist) {
          EXPECT_NEAR(measured[i].peak_mtf, grid, 0.03) << f << " cy/mm";
        }
      }
    }
  }
}

}  // namespace
