// A rendered sine patch, read back and measured in reflectance space by a
// least-squares fit at its known frequency, shows the modulation the
// device should pass: target modulation x Gaussian MTF x pixel aperture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/units.h"
#include "support/generated_target.h"

namespace {

// Target mm of scan pixel (c, r) for an upright scan: the target's
// upper-left outer corner at `outer_ul`, turned by the skew, sampled at the
// two resolutions.
struct Frame {
  double ox, oy, ah, av, s, k;
  void target(double c, double r, double& x, double& y) const {
    double du = (c - ox) / ah, dv = (r - oy) / av;
    x = k * du + s * dv;
    y = -s * du + k * dv;
  }
};

Frame frame_of(const GroundTruth& t) {
  double skew = t.number("skew_degrees") * kPi / 180.0;
  return {t.number("outer_ul", 0),   t.number("outer_ul", 1), t.number("ppi", 0) / 25.4,
          t.number("ppi", 1) / 25.4, std::sin(skew),          std::cos(skew)};
}

// Modulation b / a of the fit a + b cos(2 pi f (x - x0) + phi) over the
// middle 60 % of the patch.
// `reflectance` decodes a gray given as a fraction of full scale.
double fitted_modulation(const GrayImage& img, const Frame& fr, const DataPatch& p,
                         const std::function<double(double)>& reflectance) {
  double n[3][3] = {}, rhs[3] = {};
  const double full = (1 << img.bits) - 1;
  for (int r = 0; r < img.height; ++r) {
    for (int c = 0; c < img.width; ++c) {
      double x, y;
      fr.target(c, r, x, y);
      if (x < p.x + 0.2 * p.w || x > p.x + 0.8 * p.w || y < p.y + 0.2 * p.h || y > p.y + 0.8 * p.h)
        continue;
      double refl = reflectance(img.at(c, r) / full);
      double th = 2 * kPi * p.frequency * (x - p.x);
      double basis[3] = {1.0, std::cos(th), std::sin(th)};
      for (int i = 0; i < 3; ++i) {
        rhs[i] += basis[i] * refl;
        for (int j = 0; j < 3; ++j) n[i][j] += basis[i] * basis[j];
      }
    }
  }
  // Gaussian elimination of the 3 x 3 normal equations.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      double f = n[j][i] / n[i][i];
      for (int k = i; k < 3; ++k) n[j][k] -= f * n[i][k];
      rhs[j] -= f * rhs[i];
    }
  double sol[3];
  for (int i = 2; i >= 0; --i) {
    double v = rhs[i];
    for (int k = i + 1; k < 3; ++k) v -= n[i][k] * sol[k];
    sol[i] = v / n[i][i];
  }
  return std::hypot(sol[1], sol[2]) / sol[0];
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += w + " ";
  return s;
}

struct Case {
  std::vector<std::string> options;
  double gamma;  // reflectance = (gray / full)^gamma
};

TEST(SineRendering, PatchModulationMatchesDeviceTransferWellBelowNyquist) {
  const Case cases[] = {
      {{}, 1.0},
      {{"--ppi", "1000", "--bits", "16", "--blur", "0.015"}, 1.0},
      {{"--ppi", "512.3", "--skew", "1.2"}, 1.0},
      {{"--ppi", "600,450", "--blur", "0.04"}, 1.0},
      {{"--tone", "gamma:2.2", "--bits", "16"}, 2.2},
      {{"--noise", "0.01", "--seed", "7", "--modulation", "0.45"}, 1.0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(joined(cs.options));
    ScratchDir dir;
    Generated g = generate(dir, cs.options);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    GrayImage img = read_tiff(g.image_path);
    ASSERT_GT(img.width, 0);
    const Frame fr = frame_of(g.truth);
    const double sigma = g.truth.number("blur_sigma_mm"), pitch = 25.4 / g.truth.number("ppi", 0);
    const double nyquist = g.truth.number("ppi", 0) / 50.8;
    int measured = 0;
    for (const DataPatch& p : g.data.patches) {
      if (p.type != 's' || p.frequency > 0.5 * nyquist) continue;
      SCOPED_TRACE(p.name);
      double a = kPi * p.frequency * pitch;
      double want = p.modulation *
                    std::exp(-2 * kPi * kPi * sigma * sigma * p.frequency * p.frequency) *
                    std::sin(a) / a;
      const double gamma = cs.gamma;
      EXPECT_NEAR(fitted_modulation(img, fr, p, [gamma](double v) { return std::pow(v, gamma); }),
                  want, 0.01);
      ++measured;
    }
    EXPECT_GE(measured, 3);
  }
}

}  // namespace

TEST(SineRendering, NoiseFollowsTheSeed) {
  ScratchDir a, b, c;
  generate(a, {"--noise", "0.02", "--seed", "5"});
  generate(b, {"--noise", "0.02", "--seed", "5"});
  generate(c, {"--noise", "0.02", "--seed", "6"});
  const std::string ia = a.read("t.tif");
  ASSERT_FALSE(ia.empty());
  EXPECT_EQ(ia, b.read("t.tif"));
  EXPECT_NE(ia, c.read("t.tif"));
}

namespace {

// The measurement drops pixels brighter than the white patch's brightest,
// so no sine peak may reach it, whatever the modulation.
TEST(SineRendering, SinePeaksStayBelowTheWhitePatch) {
  for (const std::string modulation : {"0.6", "1"}) {
    SCOPED_TRACE(modulation);
    ScratchDir dir;
    Generated g = generate(dir, {"--modulation", modulation, "--ppi", "1000", "--blur", "0"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    GrayImage img = read_tiff(g.image_path);
    ASSERT_GT(img.width, 0);
    const Frame fr = frame_of(g.truth);
    double white_min = 1e9, sine_max = 0;
    for (int r = 0; r < img.height; ++r)
      for (int c = 0; c < img.width; ++c) {
        double x, y;
        fr.target(c, r, x, y);
        for (const DataPatch& p : g.data.patches) {
          if (x < p.x + 0.5 || x > p.x + p.w - 0.5 || y < p.y + 0.5 || y > p.y + p.h - 0.5)
            continue;
          if (p.name == "D01") white_min = std::min(white_min, img.at(c, r));
          if (p.type == 's') sine_max = std::max(sine_max, img.at(c, r));
        }
      }
    EXPECT_LT(sine_max, white_min);
  }
}

TEST(SineRendering, SharpenedAndSrgbScansShowTheTruthsTransfer) {
  // The sharpening's gain lifts the transfer above 1 at middle
  // frequencies, along a skewed wave on unequal resolutions; the sRGB
  // encoding is undone by its own decoding.
  const auto linear = [](double v) { return v; };
  const auto srgb = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  struct Camera {
    std::vector<std::string> options;
    std::function<double(double)> reflectance;
    double highest;  // least largest device transfer
  };
  for (const Camera& cs :
       {Camera{{"--sharpen", "0.3", "--skew", "2", "--ppi", "600,500", "--bits", "16"}, linear, 1.0},
        Camera{{"--sharpen", "0.8", "--ppi", "400", "--blur", "0.03", "--modulation", "0.4"},
               linear,
               1.5},
        Camera{{"--tone", "srgb", "--bits", "16"}, srgb, 0.9}}) {
    SCOPED_TRACE(joined(cs.options));
    ScratchDir dir;
    Generated g = generate(dir, cs.options);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const GrayImage img = read_tiff(g.image_path);
    ASSERT_GT(img.width, 0);
    const Frame fr = frame_of(g.truth);
    const double nyquist = std::fmin(g.truth.number("ppi", 0), g.truth.number("ppi", 1)) / 50.8;
    double highest = 0;
    size_t k = 0;
    for (const DataPatch& p : g.data.patches) {
      if (p.type != 's') continue;
      const double device = std::atof(g.truth.patches[k++][3].c_str());
      if (p.frequency > 0.6 * nyquist) continue;
      SCOPED_TRACE(p.name);
      highest = std::fmax(highest, device);
      EXPECT_NEAR(fitted_modulation(img, fr, p, cs.reflectance), p.modulation * device, 0.01);
    }
    EXPECT_GT(highest, cs.highest);
  }
}

}  // namespace
