// The target data file and the ground truth of generated targets: the data
// file passes every check of the reader, the ground truth states the inputs
// the operator gives and figures that agree with an independent computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "base/units.h"
#include "support/generated_target.h"

namespace {

// Size check of the reader: extents in single precision may exceed the
// stated size by at most 0.001 mm.
void expect_fits_stated_size(const DataFile& d) {
  float right = 0, bottom = 0, left = static_cast<float>(d.width),
        top = static_cast<float>(d.height);
  for (const DataPatch& p : d.patches) {
    right = std::max(right, static_cast<float>(p.x) + static_cast<float>(p.w));
    bottom = std::max(bottom, static_cast<float>(p.y) + static_cast<float>(p.h));
    left = std::min(left, static_cast<float>(p.x));
    top = std::min(top, static_cast<float>(p.y));
  }
  EXPECT_LE(double(right - left) - d.width, 0.001);
  EXPECT_LE(double(bottom - top) - d.height, 0.001);
  EXPECT_EQ(left, 0.0f);
  EXPECT_EQ(top, 0.0f);
}

void expect_sine_target_checks(const DataFile& d) {
  int corners = 0, bars = 0;
  std::vector<const DataPatch*> dens;
  for (const DataPatch& p : d.patches) {
    corners += p.type == 'c';
    bars += p.type == 'b';
    if (p.type == 'c' || p.type == 'd') dens.push_back(&p);
    if (p.type == 's') {
      EXPECT_GE(p.modulation, 0.0);
      EXPECT_LE(p.modulation, 1.0);
    }
  }
  EXPECT_EQ(corners, 4);
  EXPECT_EQ(bars, 0);
  ASSERT_GE(d.patches.size(), 2u);
  EXPECT_EQ(d.patches[1].type, 'c');  // the corner-patch size comes from the second record
  // One corner patch at each outer corner, all of one size.
  std::set<std::pair<double, double>> at;
  for (const DataPatch& p : d.patches)
    if (p.type == 'c') {
      EXPECT_EQ(p.w, d.patches[1].w);
      EXPECT_EQ(p.h, d.patches[1].h);
      at.insert({p.x == 0 ? 0.0 : p.x + p.w, p.y == 0 ? 0.0 : p.y + p.h});
    }
  EXPECT_EQ(at, (std::set<std::pair<double, double>>{
                    {0, 0}, {d.width, 0}, {0, d.height}, {d.width, d.height}}));
  // Densities span 0.05 to 1.9; apart from the four equal corner patches no
  // two are within 0.04 of each other, so only the corner group is folded.
  auto lo = std::min_element(dens.begin(), dens.end(), [](const DataPatch* a, const DataPatch* b) {
    return a->density < b->density;
  });
  auto hi = std::max_element(dens.begin(), dens.end(), [](const DataPatch* a, const DataPatch* b) {
    return a->density < b->density;
  });
  EXPECT_NEAR((*lo)->density, 0.05, 1e-9);
  EXPECT_NEAR((*hi)->density, 1.90, 1e-9);
  for (size_t i = 0; i < dens.size(); ++i)
    for (size_t j = i + 1; j < dens.size(); ++j)
      if (dens[i]->type != 'c' || dens[j]->type != 'c') {
        EXPECT_GE(std::fabs(dens[i]->density - dens[j]->density), 0.04 - 1e-9)
            << dens[i]->name << " " << dens[j]->name;
      }
  // The white patch's point mirror is the black patch: a scan turned by 180
  // degrees is told from an upright one.
  const DataPatch& w = **lo;
  const DataPatch& b = **hi;
  EXPECT_NEAR(d.width - w.x - w.w, b.x, 1e-9);
  EXPECT_NEAR(d.height - w.y - w.h, b.y, 1e-9);
  expect_fits_stated_size(d);
}

TEST(TargetData, SineTargetsPassTheReaderChecks) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--ppi", "1000", "--supersample", "2"}, {"--ppi", "300"}}) {
    SCOPED_TRACE(options.empty() ? "default" : options[1]);
    ScratchDir dir;
    Generated g = generate(dir, options);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    EXPECT_EQ(g.data.count, g.data.patches.size());
    EXPECT_TRUE(g.data.trailing.empty());
    expect_sine_target_checks(g.data);
    // Sine patches: 1 cycle/mm up to the Nyquist frequency, at least 5 mm tall.
    const double nyquist = g.truth.number("ppi", 0) / 50.8;
    double fmax = 0;
    for (const DataPatch& p : g.data.patches)
      if (p.type == 's') {
        EXPECT_GE(p.h, 5.0);
        EXPECT_LE(p.frequency, nyquist);
        fmax = std::max(fmax, p.frequency);
      }
    EXPECT_GT(fmax, 0.75 * nyquist);
  }
}

TEST(TargetData, PrinterTargetIsScaledForThePrinterResolution) {
  ScratchDir plain_dir, dir;
  Generated plain = generate(plain_dir, {"--ppi", "600"});
  Generated g = generate(dir, {"--printer", "600", "--blur", "0.05", "--noise", "0.1"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  expect_sine_target_checks(g.data);
  // Lengths times 500 / ppi and frequencies times ppi / 500 give the design.
  ASSERT_EQ(g.data.patches.size(), plain.data.patches.size());
  EXPECT_NEAR(g.data.width * 500 / 600, plain.data.width, 1e-3);
  for (size_t i = 0; i < g.data.patches.size(); ++i) {
    EXPECT_NEAR(g.data.patches[i].x * 500 / 600, plain.data.patches[i].x, 1e-3);
    EXPECT_NEAR(g.data.patches[i].frequency * 600 / 500, plain.data.patches[i].frequency, 1e-4);
  }
  // The digital target is the target alone, unblurred and noise-free.
  GrayImage img = read_tiff(g.image_path);
  EXPECT_EQ(img.width, static_cast<int>(std::lround(plain.data.width / 25.4 * 600)));
  EXPECT_EQ(g.truth.number("blur_sigma_mm"), 0.0);
  EXPECT_EQ(g.truth.number("noise"), 0.0);
  EXPECT_EQ(img.at(0, 0), img.at(10, 10));  // inside the corner patch, no noise
  EXPECT_NE(g.truth.item["command"].size(), 0u);
  EXPECT_EQ(g.truth.item["mtf_stdin"][0], "p\\n600\\nn\\n");
}

// Square wave through the Gaussian and the pixel aperture, integrated
// numerically: contrast between the middle of a bar and of a space.
double numeric_ctf(double sigma, double pitch, double f) {
  const double period = 1 / f, du = period / 4000;
  auto value = [&](double x) {
    double sum = 0, wsum = 0;
    for (double a = -pitch / 2 + du / 2; a < pitch / 2; a += du) {
      // Blurred square wave at x + a: 1 on [0, period/2) of each period.
      double s = 0;
      for (int j = -50; j <= 50; ++j) {
        double b0 = j * period, b1 = b0 + period / 2;
        double z = x + a;
        s += sigma > 0 ? 0.5 * (std::erf((z - b0) / (sigma * std::sqrt(2.0))) -
                                std::erf((z - b1) / (sigma * std::sqrt(2.0))))
                       : (z >= b0 && z < b1);
      }
      sum += s;
      wsum += 1;
    }
    return sum / wsum;
  };
  return value(period / 4) - value(3 * period / 4);
}

TEST(TargetData, BarTargetsAndTheirGroundTruth) {
  struct Case {
    std::string rotate, direction, argument;
  };
  for (const Case& cs :
       {Case{"0", "H", "0"}, Case{"90", "V", "9"}, Case{"180", "H", "1"}, Case{"270", "V", "-9"}}) {
    SCOPED_TRACE(cs.rotate);
    ScratchDir dir;
    Generated g =
        generate(dir, {"--kind", "bar", "--rotate", cs.rotate, "--nonlinear", "--tone", "gamma"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    for (const DataPatch& p : g.data.patches) EXPECT_EQ(p.type, 'b');
    expect_fits_stated_size(g.data);
    // The bar patterns' outer edges make the target rectangle.
    double right = 0, bottom = 0;
    for (const DataPatch& p : g.data.patches) {
      right = std::max(right, p.x + p.w);
      bottom = std::max(bottom, p.y + p.h);
    }
    EXPECT_NEAR(right, g.data.width, 1e-4);
    EXPECT_NEAR(bottom, g.data.height, 1e-4);
    // Input/output table: 21 pairs of reflectance and gray, gray rising.
    ASSERT_EQ(g.data.trailing.size(), 21u);
    double last = -1;
    for (const std::string& line : g.data.trailing) {
      double in = 0, out = 0;
      ASSERT_EQ(sscanf(line.c_str(), "%lf %lf", &in, &out), 2);
      EXPECT_GT(out, last);
      last = out;
    }
    EXPECT_EQ(g.truth.item["direction"][0], cs.direction);
    EXPECT_EQ(g.truth.item["rotation_argument"][0], cs.argument);
    const std::string& cmd = g.run.out;
    EXPECT_NE(cmd.find(" " + cs.direction + " " + cs.argument + "\n"), std::string::npos) << cmd;
    // The CTF of the series agrees with a direct integration, and at low
    // frequency the rendered pixels show it.
    const double sigma = g.truth.number("blur_sigma_mm"), pitch = g.truth.number("pixel_pitch_mm");
    for (const auto& p : g.truth.patches) {
      double f = std::atof(p[1].c_str()), device = std::atof(p[3].c_str()),
             grid = std::atof(p[4].c_str());
      SCOPED_TRACE(p[0]);
      if (cs.rotate == "0") {
        EXPECT_NEAR(device, numeric_ctf(sigma, pitch, f), 2e-3);
      }
      if (f <= 2) {
        EXPECT_NEAR(grid, device, 0.01);
      }
    }
  }
}

// No two patches of the data file overlap, and every one lies inside the
// target rectangle.
void expect_apart_and_inside(const DataFile& d) {
  for (size_t i = 0; i < d.patches.size(); ++i) {
    const DataPatch& a = d.patches[i];
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.w, d.width + 1e-4) << a.name;
    EXPECT_LE(a.y + a.h, d.height + 1e-4) << a.name;
    for (size_t j = i + 1; j < d.patches.size(); ++j) {
      const DataPatch& b = d.patches[j];
      EXPECT_TRUE(a.x + a.w <= b.x + 1e-4 || b.x + b.w <= a.x + 1e-4 || a.y + a.h <= b.y + 1e-4 ||
                  b.y + b.h <= a.y + 1e-4)
          << a.name << " overlaps " << b.name;
    }
  }
}

// Bars of a pattern as its width and frequency give them.
int bars_of(const DataPatch& p) { return (int)std::lround(p.w * p.frequency + 0.5); }

// The layout options as the data file shows them, and the frame line in
// the image alone: dark on the target edge, paper in the margin inside it.
TEST(TargetData, BarLayoutChoicesShapeTheDataFileAndTheImage) {
  struct Case {
    std::vector<std::string> opts;
    size_t rows;    // distinct pattern tops; 0 = any
    int bars;       // every pattern's bars; 0 = the default
    double margin;  // mm between the patterns and the target edge
    bool unequal;   // heights 10, 7, 5 in turn
  };
  // 600 ppi: frequencies 1 to 10 cycles/mm, ten patterns.
  for (const Case& c : {Case{{"--bar-rows", "one"}, 1, 0, 0, false},
                        Case{{"--bar-rows", "grid", "--bars", "3"}, 3, 3, 0, false},
                        Case{{"--bars", "12", "--unequal-heights"}, 2, 12, 0, true},
                        Case{{"--inner-margin", "3", "--frame", "0.5"}, 2, 0, 3, false},
                        Case{{"--bar-rows", "grid", "--inner-margin", "2.5", "--frame", "1",
                              "--bars", "7", "--unequal-heights"},
                             3,
                             7,
                             2.5,
                             true}}) {
    std::string name;
    for (const auto& o : c.opts) name += o + " ";
    SCOPED_TRACE(name);
    ScratchDir dir;
    std::vector<std::string> opts = {"--kind", "bar", "--ppi", "600", "--supersample", "2"};
    opts.insert(opts.end(), c.opts.begin(), c.opts.end());
    const Generated g = generate(dir, opts);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const DataFile& d = g.data;
    ASSERT_EQ(d.patches.size(), 10u);
    expect_apart_and_inside(d);
    std::set<double> tops;
    double left = 1e9, top = 1e9, right = 0, bottom = 0;
    for (size_t i = 0; i < d.patches.size(); ++i) {
      const DataPatch& p = d.patches[i];
      tops.insert(p.y);
      left = std::min(left, p.x), top = std::min(top, p.y);
      right = std::max(right, p.x + p.w), bottom = std::max(bottom, p.y + p.h);
      EXPECT_EQ(bars_of(p), c.bars ? c.bars : std::max(5, (int)std::lround(5 * p.frequency)));
      const double unequal[3] = {10, 7, 5};
      EXPECT_NEAR(p.h, c.unequal ? unequal[i % 3] : 10.0, 1e-9) << p.name;
    }
    EXPECT_EQ(tops.size(), c.rows);
    EXPECT_NEAR(left, c.margin, 1e-9);
    EXPECT_NEAR(top, c.margin, 1e-9);
    EXPECT_NEAR(d.width - right, c.margin, 1e-4);
    EXPECT_NEAR(d.height - bottom, c.margin, 1e-4);
    if (c.rows == 3) {  // a grid: the patterns of a column start alike
      std::set<double> starts;
      for (const DataPatch& p : d.patches) starts.insert(p.x);
      EXPECT_EQ(starts.size(), 4u);
    }
    const GrayImage img = read_tiff(g.image_path);
    ASSERT_GT(img.width, 0);
    const auto frame_opt = std::find(c.opts.begin(), c.opts.end(), "--frame");
    const bool framed = frame_opt != c.opts.end();
    const double frame = framed ? std::stod(*(frame_opt + 1)) : 0;
    const double ul_col = g.truth.number("outer_ul", 0), ul_row = g.truth.number("outer_ul", 1);
    const double px = 600 / 25.4, mid_row = ul_row + d.height / 2 * px;
    const double paper = img.at((int)std::lround(ul_col - 2 * px), (int)std::lround(mid_row));
    const double on_edge =
        img.at((int)std::lround(ul_col + frame / 2 * px), (int)std::lround(mid_row));
    const double in_margin =
        img.at((int)std::lround(ul_col + (frame + c.margin) / 2 * px), (int)std::lround(mid_row));
    if (framed) {
      EXPECT_LT(on_edge, 0.3 * paper);
    }
    if (c.margin > 0) {
      EXPECT_GT(in_margin, 0.9 * paper);
    }
  }
}

// What the layouts drawn from a run of seeds offered between them.
struct LayoutsSeen {
  std::set<std::string> files;
  std::set<size_t> bar_rows;
  std::set<int> bar_counts;
  bool framed = false, columns = false, bands = false;
};

// Draws the layout of `seed` twice: the same valid layout both times; notes
// what it chose in `seen`.
void draw_layout(int seed, bool bar, LayoutsSeen& seen) {
  SCOPED_TRACE(seed);
  ScratchDir dir, again;
  std::vector<std::string> opts = {"--layout-seed", std::to_string(seed), "--ppi",
                                   "600",           "--supersample",      "1"};
  if (bar) opts.insert(opts.end(), {"--kind", "bar"});
  const Generated g = generate(dir, opts);
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  ASSERT_EQ(generate(again, opts).run.status, 0);
  EXPECT_EQ(dir.read("t.txt"), again.read("t.txt"));
  EXPECT_EQ(dir.read("t.tif"), again.read("t.tif"));
  seen.files.insert(dir.read("t.txt"));
  expect_apart_and_inside(g.data);
  if (!bar) {
    expect_sine_target_checks(g.data);
    for (const DataPatch& p : g.data.patches)
      if (p.type == 'd') (p.w < p.h ? seen.columns : seen.bands) = true;
    return;
  }
  std::set<double> tops;
  for (const DataPatch& p : g.data.patches) {
    tops.insert(p.y);
    seen.bar_counts.insert(bars_of(p));
    EXPECT_GE(bars_of(p), 3);
    EXPECT_LE(bars_of(p), 12);
  }
  seen.bar_rows.insert(tops.size());
  const GrayImage img = read_tiff(g.image_path);
  ASSERT_GT(img.width, 0);
  // A frame shows as a dark pixel on the middle of the target's left edge.
  const double ul_col = g.truth.number("outer_ul", 0), ul_row = g.truth.number("outer_ul", 1);
  const int mid_row = (int)std::lround(ul_row + g.data.height / 2 * 600 / 25.4);
  seen.framed = seen.framed || img.at((int)std::lround(ul_col + 1), mid_row) < 0.5 * img.at(2, 2);
}

// A layout seed draws the same valid layout every time; the seeds give
// layouts that differ, of every choice the options offer.
TEST(TargetData, RandomSineLayoutsAreValidAndRepeatable) {
  LayoutsSeen seen;
  for (int seed = 1; seed <= 20; ++seed) draw_layout(seed, false, seen);
  EXPECT_EQ(seen.files.size(), 20u);
  EXPECT_TRUE(seen.columns && seen.bands);
}

TEST(TargetData, RandomBarLayoutsAreValidAndRepeatable) {
  LayoutsSeen seen;
  for (int seed = 21; seed <= 40; ++seed) draw_layout(seed, true, seen);
  EXPECT_EQ(seen.files.size(), 20u);
  EXPECT_TRUE(seen.framed);
  EXPECT_GE(seen.bar_rows.size(), 3u);
  EXPECT_GE(seen.bar_counts.size(), 6u);
}

TEST(GroundTruth, SinePatchesAndTheMeasuringCommand) {
  ScratchDir dir;
  Generated g = generate(dir, {"--skew", "0.5", "--invert"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const double sigma = g.truth.number("blur_sigma_mm"), pitch = g.truth.number("pixel_pitch_mm");
  ASSERT_FALSE(g.truth.patches.empty());
  for (const auto& p : g.truth.patches) {
    SCOPED_TRACE(p[0]);
    double f = std::atof(p[1].c_str()), device = std::atof(p[3].c_str()),
           grid = std::atof(p[4].c_str());
    double a = kPi * f * pitch;
    EXPECT_NEAR(device,
                std::exp(-2 * kPi * kPi * sigma * sigma * f * f) * std::fabs(std::sin(a) / a),
                1e-5);
    // Whole pixels can show at most the device value, and close to it
    // where the half period spans many pixels.
    EXPECT_LE(grid, device + 0.005);
    if (f <= 2) {
      EXPECT_NEAR(grid, device, 0.005);
    }
  }
  // The printed command feeds option f for the inverted image and names the
  // three corner points and the direction.
  const auto& t = g.truth.item;
  const std::string prefix = "printf 'f\\nn\\n' | mtf t.tif t.txt ";
  size_t at = g.run.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << g.run.out;
  std::istringstream args(g.run.out.substr(at + prefix.size()));
  for (const char* key : {"corner_ul", "corner_ur", "corner_ll"})
    for (size_t i = 0; i < 2; ++i) {
      double v = NAN;
      args >> v;
      EXPECT_NEAR(v, g.truth.number(key, i), 6e-4) << key;
    }
  std::string direction, rest;
  args >> direction;
  EXPECT_EQ(direction, "H");
  EXPECT_FALSE(args >> rest) << rest;
  EXPECT_EQ(t.at("direction")[0], "H");
  EXPECT_EQ(t.at("rotation_argument")[0], "-");
}

TEST(Options, BadValuesAreRefusedWithOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"--ppi", "abc"},      {"--ppi", "0"},
      {"--rotate", "45"},    {"--bits", "12"},
      {"--format", "gif"},   {"--compression", "jpeg"},
      {"--format", "jpeg", "--bits", "16"}, {"--quality", "0"},
      {"--sharpen", "-1"},   {"--kind", "bar", "--sharpen", "0.3"},
      {"--tone", "cubic"},   {"--format", "raw", "--bits", "16"},
      {"--nonlinear"},       {"--direction", "V", "--rotate", "180"},
      {"--frobnicate", "1"}, {"--blur"},
      {"--kind", "bar", "--bars", "2"}, {"--kind", "bar", "--bars", "13"},
      {"--kind", "bar", "--frame", "0.5"}, {"--kind", "bar", "--inner-margin", "1", "--frame", "0.5"},
      {"--kind", "bar", "--bar-rows", "three"}, {"--inner-margin", "2"},
      {"--kind", "bar", "--layout-seed", "3", "--bars", "4"}, {"--layout-seed", "0"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    ScratchDir dir;
    RunResult r = run_program_in(dir.path(), MTF_TARGET_BINARY, args, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("mtf-target: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(dir.read("target.tif"), "");
  }
  ScratchDir dir;
  RunResult help = run_program_in(dir.path(), MTF_TARGET_BINARY, {"--help"}, "");
  EXPECT_EQ(help.status, 0);
  for (const char* opt : {"--ppi", "--skew", "--offset", "--rotate", "--direction", "--blur",
                          "--tone", "--noise", "--seed", "--bits", "--format", "--compression",
                          "--min-is-white", "--invert", "--printer", "--kind", "--nonlinear",
                          "--sharpen", "--quality", "--paper", "--bar-rows", "--inner-margin",
                          "--frame", "--bars", "--unequal-heights", "--layout-seed"})
    EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
}

}  // namespace
