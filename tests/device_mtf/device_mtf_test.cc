// The device MTF of generated targets against the generator's device value
// (Gaussian blur times pixel aperture), measured through the program's own
// stages from the ground truth's corner points.
#include "device_mtf/device_mtf.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "driver/run_loop.h"
#include "support/generated_run.h"
#include "support/generator_cases.h"

namespace {

struct Fitted {
  DeviceFit fit;
  double mtf, se;
};

// The stages of a streamlined run with the automatic curve choice, then the
// device fit (run without a hook, the stages leave it out); one entry per
// sine or bar patch. `nudge` moves the entered upper-right corner by that
// many pixels along both axes; `spoil`, when given, changes the working
// image between the stages and the fit; `curve` is the curve code asked
// for (option c), 0 for the automatic choice.
std::vector<Fitted> measure(const ScratchDir& dir, const Generated& g, float nudge = 0,
                            const std::function<void()>& spoil = {}, int curve = 0) {
  GeneratedRun run = open_generated_run(dir, g);
  if (!run.tif) return {};
  rs.g_followcurve = (char)curve;
  rs.g_input_test_pattern_xur += nudge;
  rs.g_input_test_pattern_yur += nudge;
  run_stages(run.tif, run.white, run.black, run.lowfreq);
  if (spoil) spoil();
  compute_device_mtf();
  std::vector<Fitted> out;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind == 0) out.push_back({p.device_fit, p.device_mtf, p.device_mtf_se});
  }
  TIFFClose(run.tif);
  release_generated_run();
  return out;
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += w + " ";
  return s;
}

struct Case {
  std::vector<std::string> options;
  double tolerance;
  float nudge;
};

// Every sine patch up to 0.9 x Nyquist lies within the case's tolerance of
// the device value.
void check(const Case& c) {
  SCOPED_TRACE(joined(c.options) + "nudge " + std::to_string(c.nudge));
  ScratchDir dir;
  const Generated g = generate(dir, c.options);
  EXPECT_EQ(g.run.status, 0) << g.run.err;
  const double nyquist = g.truth.number("ppi", 0) / 50.8;
  const std::vector<Fitted> got = measure(dir, g, c.nudge);
  EXPECT_EQ(got.size(), g.truth.patches.size());
  int compared = 0;
  for (size_t i = 0; i < got.size() && i < g.truth.patches.size(); i++) {
    const double f = atof(g.truth.patches[i][1].c_str());
    const double device = atof(g.truth.patches[i][3].c_str());
    if (f > 0.9 * nyquist) continue;
    SCOPED_TRACE(testing::Message() << f << " cy/mm");
    EXPECT_EQ(got[i].fit, DeviceFit::done);
    EXPECT_NEAR(got[i].mtf, device, c.tolerance);
    compared++;
  }
  EXPECT_GT(compared, 5);
}

TEST(DeviceMtf, NoiseFreeTargetsFollowTheDeviceValue) {
  const Case cases[] = {
      {{"--ppi", "500"}, 0.005, 0},
      {{"--ppi", "500", "--bits", "16", "--rotate", "180", "--skew", "3", "--tone", "gamma"},
       0.005,
       0},
      {{"--ppi", "500", "--rotate", "270", "--skew", "-1.5", "--blur", "0.01"}, 0.005, 0},
      {{"--ppi", "500", "--blur", "0.08", "--bits", "16", "--skew", "-1"}, 0.005, 0},
      // The S tone flattens towards white, where the reflectance read
      // through a spline of reflectance against gray misses it by up to
      // 0.023 between the density points.
      {{"--ppi", "500", "--bits", "16", "--tone", "s", "--skew", "2"}, 0.005, 0},
      // In a noise-free 8-bit scan the density patches' means are whole
      // grays, which tilts the curve between the bright ones by up to 1 %.
      {{"--ppi", "500", "--tone", "s", "--skew", "2"}, 0.007, 0},
  };
  for (const Case& c : cases) check(c);
}

TEST(DeviceMtf, NoiseFreeTargetAt1000PpiFollowsTheDeviceValue) {
  check({{"--ppi", "1000", "--bits", "16", "--rotate", "90", "--skew", "-3"}, 0.005, 0});
}

TEST(DeviceMtf, ResultsDoNotDependOnTheThreadCount) {
  // 1000 ppi: enough pixels for a crew of several threads.
  ScratchDir dir;
  const Generated g = generate(dir, {"--ppi", "1000", "--bits", "16", "--noise", "0.01"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  std::vector<std::vector<Fitted>> runs;
  for (const char* threads : {"1", "7"}) {
    setenv("MTF_THREADS", threads, 1);
    runs.push_back(measure(dir, g));
  }
  unsetenv("MTF_THREADS");
  ASSERT_EQ(runs[0].size(), runs[1].size());
  ASSERT_FALSE(runs[0].empty());
  for (size_t i = 0; i < runs[0].size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[0][i].fit, runs[1][i].fit);
    EXPECT_EQ(runs[0][i].mtf, runs[1][i].mtf);
    EXPECT_EQ(runs[0][i].se, runs[1][i].se);
  }
}

TEST(DeviceMtf, SearchAbsorbsResolutionAndSkewErrors) {
  // Three pixels on the upper-right corner of a 1500-pixel-wide target: the
  // resolution off by 0.2 % and the skew by 1 mrad, which stretch and tilt
  // the wave enough to lower a fit at the nominal wave by up to 0.02.
  check({{"--ppi", "500", "--bits", "16", "--skew", "1"}, 0.002, 3.0f});
}

TEST(DeviceMtf, NoisyTargetsStayClose) {
  for (const Case& c :
       {Case{{"--ppi", "500", "--bits", "16", "--noise", "0.01"}, 0.01, 0},
        Case{{"--ppi", "500", "--bits", "16", "--noise", "0.01", "--rotate", "90", "--skew", "-2"},
             0.01,
             0},
        Case{{"--ppi", "500", "--noise", "0.01", "--skew", "2", "--tone", "gamma"}, 0.01, 0}})
    check(c);
}

TEST(DeviceMtf, StandardErrorIsTheScatterOfTheNoise) {
  // The same target under three noise seeds: two estimates of a patch
  // differ by their noise alone, within 2 sqrt(se1^2 + se2^2) in 95 % of
  // cases when the standard errors are right.
  std::vector<std::vector<Fitted>> runs;
  for (const char* seed : {"1", "2", "3"}) {
    ScratchDir dir;
    const Generated g =
        generate(dir, {"--ppi", "500", "--bits", "16", "--noise", "0.01", "--seed", seed});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    runs.push_back(measure(dir, g));
    ASSERT_EQ(runs.back().size(), 9u);
  }
  int compared = 0, within = 0;
  for (size_t i = 0; i < 3; i++)
    for (size_t j = i + 1; j < 3; j++)
      for (size_t k = 0; k < 8; k++) {
        const Fitted &a = runs[i][k], &b = runs[j][k];
        compared++;
        if (std::fabs(a.mtf - b.mtf) <= 2 * std::hypot(a.se, b.se)) within++;
      }
  EXPECT_GE(within, 0.9 * compared) << within << " of " << compared;
}

// A generated target and the curve code (option c, 0 automatic) it is
// measured with.
struct ToneCase {
  std::vector<std::string> options;
  int curve;
};

std::string tone_case_name(const testing::TestParamInfo<ToneCase>& info) {
  const GeneratorArgs& args = info.param.options;
  return generator_case_name(testing::TestParamInfo<GeneratorArgs>(args, info.index)) + "_c" +
         std::to_string(info.param.curve);
}

const std::vector<std::string> kGamma8 = {"--ppi", "500", "--tone", "gamma"};
const std::vector<ToneCase> kToneCases = {
    {{"--ppi", "500"}, 0},
    {{"--ppi", "500"}, 6},
    {{"--ppi", "500"}, 5},
    {{"--ppi", "700,600", "--skew", "1"}, 0},
    {kGamma8, 0},
    {kGamma8, 5},
    {kGamma8, 7},
    {kGamma8, 9},
    {{"--ppi", "500", "--tone", "s"}, 0},
    {{"--ppi", "500", "--tone", "s", "--bits", "16"}, 6},
};

// Noise-free scans: the pixels' residuals are all but nothing, and the
// error is the tone curve's, from the density patches' grays rounded to
// whole grays and from the curve between its points (the S-curve misses a
// gamma tone by 0.035, the regression line an S tone by 0.6). Every curve
// code carries it; the standard error covers the error without growing
// out of all proportion to it.
class DeviceMtfToneError : public ::testing::TestWithParam<ToneCase> {};

TEST_P(DeviceMtfToneError, StandardErrorHoldsTheToneCurvesError) {
  const ToneCase& c = GetParam();
  ScratchDir dir;
  const Generated g = generate(dir, c.options);
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const std::vector<Fitted> got = measure(dir, g, 0, {}, c.curve);
  ASSERT_EQ(got.size(), g.truth.patches.size());
  const double nyquist = g.truth.number("ppi", 0) / 50.8;
  std::vector<double> ratio;
  for (size_t i = 0; i < got.size(); i++) {
    const double f = atof(g.truth.patches[i][1].c_str());
    if (f > 0.9 * nyquist) continue;
    SCOPED_TRACE(testing::Message() << f << " cy/mm");
    const double error = std::fabs(got[i].mtf - atof(g.truth.patches[i][3].c_str()));
    EXPECT_LE(error, 2 * got[i].se);
    ratio.push_back(got[i].se / std::fmax(error, 1e-4));
  }
  ASSERT_FALSE(ratio.empty());
  std::sort(ratio.begin(), ratio.end());
  EXPECT_LT(ratio[ratio.size() / 2], 20);
}

INSTANTIATE_TEST_SUITE_P(DeviceMtf, DeviceMtfToneError, ::testing::ValuesIn(kToneCases),
                         tone_case_name);

TEST(DeviceMtf, UnusablePixelsAreLeftOutUpToOnePercentOfTheArea) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--ppi", "500", "--bits", "16"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const std::vector<Fitted> clean = measure(dir, g);
  // Every k-th pixel black, below the darkest density patch, after the
  // stages have measured the image.
  const auto every = [](size_t k) {
    return [k] {
      unsigned short* v = (unsigned short*)rs.g_image_array;
      for (size_t i = 0; i < (size_t)rs.g_total_image_width * rs.g_total_image_height; i += k)
        v[i] = 0;
    };
  };
  const std::vector<Fitted> sparse = measure(dir, g, 0, every(331));
  const std::vector<Fitted> dense = measure(dir, g, 0, every(53));
  ASSERT_EQ(clean.size(), 9u);
  ASSERT_EQ(sparse.size(), 9u);
  ASSERT_EQ(dense.size(), 9u);
  for (size_t i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sparse[i].fit, DeviceFit::done);
    EXPECT_NEAR(sparse[i].mtf, clean[i].mtf, 1e-3);
    EXPECT_EQ(dense[i].fit, DeviceFit::clipped);
  }
}

TEST(DeviceMtf, PatchesTheFitCannotServeSayWhy) {
  ScratchDir dir;
  const Generated bar = generate(dir, {"--kind", "bar"});
  ASSERT_EQ(bar.run.status, 0) << bar.run.err;
  for (const Fitted& f : measure(dir, bar)) EXPECT_EQ(f.fit, DeviceFit::bar_target);
  EXPECT_STREQ(device_fit_reason(DeviceFit::bar_target), "bar target");

  // The last patch (9 cy/mm) restated at 12 cy/mm, beyond the 9.8 cy/mm
  // Nyquist frequency of a 500 ppi scan.
  ScratchDir dir2;
  const Generated sine = generate(dir2, {});
  ASSERT_EQ(sine.run.status, 0) << sine.run.err;
  std::string data = dir2.read("t.txt");
  ASSERT_EQ(data.substr(data.size() - 3), "\n9\n");
  dir2.write("t.txt", data.substr(0, data.size() - 2) + "12\n");
  const std::vector<Fitted> got = measure(dir2, sine);
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[7].fit, DeviceFit::done);
  EXPECT_EQ(got[8].fit, DeviceFit::beyond_nyquist);
  EXPECT_STREQ(device_fit_reason(DeviceFit::beyond_nyquist), "at or beyond the Nyquist frequency");
}

}  // namespace
