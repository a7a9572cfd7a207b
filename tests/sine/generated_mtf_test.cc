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
#include "support/generator_cases.h"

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

// Generated sine targets: resolution, bit depth, turn and skew.
const std::vector<GeneratorArgs> kTargets = {
    {"--ppi", "500", "--bits", "8", "--rotate", "0", "--skew", "0"},
    {"--ppi", "500", "--bits", "16", "--rotate", "90", "--skew", "2"},
    {"--ppi", "500", "--bits", "8", "--rotate", "180", "--skew", "-2"},
    {"--ppi", "1000", "--bits", "8", "--rotate", "0", "--skew", "-2"},
    {"--ppi", "1000", "--bits", "16", "--rotate", "270", "--skew", "0.4"},
    {"--ppi", "1000", "--bits", "16", "--rotate", "0", "--skew", "2"},
};

class GeneratedTargetMtf : public ::testing::TestWithParam<GeneratorArgs> {};

TEST_P(GeneratedTargetMtf, PeakMtfFollowsTheGroundTruth) {
  ScratchDir dir;
  const Generated g = generate(dir, GetParam());
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const double nyquist = g.truth.number("ppi") / 50.8;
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

INSTANTIATE_TEST_SUITE_P(Generated, GeneratedTargetMtf, ::testing::ValuesIn(kTargets),
                         generator_case_name);

}  // namespace
