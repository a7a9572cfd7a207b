// Patch layouts of the generated sine and bar targets. All lengths are
// rounded to 0.1 um so that the data file, written with four decimals,
// describes exactly what the renderer paints.
#include "target_generator/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

static const double kPaperDensity = 0.05;
static const double kCornerDensity = 1.48;
static const double kBarDensity = 1.30;
static const double kSineMean = 0.45;  // mean reflectance of the sine patches

static double round_mm(double v) { return std::round(v * 10000.0) / 10000.0; }
static double reflectance_of(double density) { return std::pow(10.0, -density); }

std::vector<double> frequencies_up_to(double nyquist) {
  static const double series[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                  12, 14, 16, 18, 20, 25, 30, 35, 40, 50};
  std::vector<double> f;
  for (double v : series)
    if (v <= nyquist + 1e-9 || f.empty()) f.push_back(v);
  return f;
}

static Patch uniform_patch(const char* name, PatchKind kind, double x, double y, double w, double h,
                           double density) {
  Patch p;
  p.name = name;
  p.kind = kind;
  p.x = x;
  p.y = y;
  p.w = w;
  p.h = h;
  p.density = density;
  p.reflectance = reflectance_of(density);
  return p;
}

TargetDesign make_sine_target(const std::vector<double>& frequencies, double modulation) {
  TargetDesign t;
  t.serial = "MTFGEN-S1";
  t.width = 76.0;
  t.height = 50.0;
  t.paper = reflectance_of(kPaperDensity);
  const double c = 6.0;  // corner patch side
  // Corner patches first, upper-right second: the reader takes the corner
  // patch size from the second record.
  t.patches.push_back(uniform_patch("C_UL", PatchKind::corner, 0, 0, c, c, kCornerDensity));
  t.patches.push_back(
      uniform_patch("C_UR", PatchKind::corner, t.width - c, 0, c, c, kCornerDensity));
  t.patches.push_back(
      uniform_patch("C_LR", PatchKind::corner, t.width - c, t.height - c, c, c, kCornerDensity));
  t.patches.push_back(
      uniform_patch("C_LL", PatchKind::corner, 0, t.height - c, c, c, kCornerDensity));
  // Twelve density steps, light to dark: upper band left to right, then the
  // lower band. The white patch (upper left) and the black patch (lower
  // right) are point mirrors, so a scan turned by 180 degrees puts the black
  // patch where the white one is expected.
  for (int i = 0; i < 12; ++i) {
    char name[32];
    snprintf(name, sizeof name, "D%02d", i + 1);
    double d = std::round((kPaperDensity + i * (1.90 - kPaperDensity) / 11.0) * 100.0) / 100.0;
    double y = i < 6 ? 0.0 : t.height - c;
    t.patches.push_back(
        uniform_patch(name, PatchKind::density, 8.0 + 10.0 * (i % 6), y, 10.0, c, d));
  }
  // Sine patches in two rows between the density bands.
  const size_t n = frequencies.size();
  const size_t per_row = (n + 1) / 2;
  const double gap = 1.0;
  const double pw = std::floor((t.width - (per_row - 1) * gap) / per_row * 10.0) / 10.0;
  for (size_t i = 0; i < n; ++i) {
    Patch p;
    char name[32];
    snprintf(name, sizeof name, "S%02zu", i + 1);
    p.name = name;
    p.kind = PatchKind::sine;
    p.x = round_mm((i % per_row) * (pw + gap));
    p.y = i < per_row ? 8.0 : 26.0;
    p.w = pw;
    p.h = 16.0;
    // Peaks stay below the white patch, whose brightest pixel bounds the
    // pixels the measurement accepts.
    // Peaks stay below the white patch, whose brightest pixel bounds the
    // pixels the measurement accepts.
    p.mean = std::min(kSineMean, 0.85 / (1.0 + modulation));
    p.modulation = modulation;
    p.frequency = frequencies[i];
    t.patches.push_back(p);
  }
  t.upright_description = {"## Upright: density steps along the top and bottom edges, the lightest",
                           "## step at the upper left; sine patches in two rows, frequency rising",
                           "## left to right."};
  return t;
}

TargetDesign make_bar_target(const std::vector<double>& frequencies) {
  TargetDesign t;
  t.bar_target = true;
  t.serial = "MTFGEN-B1";
  t.paper = reflectance_of(kPaperDensity);
  const double bar = reflectance_of(kBarDensity);
  const size_t n = frequencies.size();
  const size_t per_row = (n + 1) / 2;
  const double gap = 2.0, height = 10.0, row_gap = 3.0;
  double row_end[2] = {0, 0};
  for (size_t i = 0; i < n; ++i) {
    const int row = i < per_row ? 0 : 1;
    Patch p;
    char name[32];
    snprintf(name, sizeof name, "B%02zu", i + 1);
    p.name = name;
    p.kind = PatchKind::bar;
    p.frequency = frequencies[i];
    p.bars = std::max(5, static_cast<int>(std::lround(5.0 * p.frequency)));
    p.w = round_mm((2 * p.bars - 1) / (2.0 * p.frequency));
    p.h = height;
    p.x = row_end[row] == 0 ? 0.0 : round_mm(row_end[row] + gap);
    p.y = row * (height + row_gap);
    p.reflectance = bar;
    p.modulation = (t.paper - bar) / (t.paper + bar);
    row_end[row] = round_mm(p.x + p.w);
    t.patches.push_back(p);
  }
  t.width = std::max(row_end[0], row_end[1]);
  t.height = n > per_row ? 2 * height + row_gap : height;
  t.upright_description = {"## Upright: bar patterns in two rows, frequency rising left to right;",
                           "## the 1 cycle/mm pattern is at the upper left, its first bar on the",
                           "## target's left edge."};
  return t;
}
