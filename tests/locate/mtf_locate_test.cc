// The real mtf-locate on generated targets: the corners it prints against
// the generator's ground truth, its refusals, and its command measuring the
// target as the true corners do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>

#include "support/harness.h"
#include "support/camera_files.h"
#include "support/sine_table.h"
#include "support/generated_target.h"
#include "support/generator_cases.h"

namespace {

// Located corner within this distance of the truth (pixels).
const double kCornerTolerance = 0.25;

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

std::string joined(const std::vector<std::string>& w) {
  std::string s;
  for (const auto& x : w) s += (s.empty() ? "" : " ") + x;
  return s;
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Runs mtf-locate on the generated target in dir; expects success.
std::vector<std::string> locate(const ScratchDir& dir, const Generated& g,
                                std::vector<std::string> extra = {}) {
  extra.push_back(base_name(g.image_path));
  extra.push_back("t.txt");
  const RunResult r = run_program_in(dir.path(), MTF_LOCATE_BINARY, extra, "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return words(r.out);
}

// The printed corners against the generator's ground truth, each
// coordinate within `tolerance` pixels.
void expect_truth(const std::vector<std::string>& w, const Generated& g,
                  double tolerance = kCornerTolerance) {
  const bool bar = g.truth.item.at("kind")[0] == "bar";
  ASSERT_EQ(w.size(), bar ? 8u : 7u);
  const char* keys[3] = {"corner_ul", "corner_ur", "corner_ll"};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(std::stod(w[2 * k + i]), g.truth.number(keys[k], i), tolerance)
          << keys[k] << " " << i;
  EXPECT_EQ(w[6], g.truth.item.at("direction")[0]);
  if (bar) {
    EXPECT_EQ(w[7], g.truth.item.at("rotation_argument")[0]);
  }
}

// The located corners of one generated target against its ground truth.
void expect_located_at_truth(const GeneratorArgs& opts) {
  ScratchDir dir;
  const Generated g = generate(dir, opts);
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  expect_truth(locate(dir, g), g);
}

const std::vector<GeneratorArgs> kCornerCases = {
      {"--ppi", "400"},
      {"--ppi", "400", "--rotate", "90", "--skew", "-3", "--surround"},
      {"--ppi", "400", "--rotate", "180", "--skew", "8", "--noise", "0.01", "--bits", "16"},
      {"--ppi", "400", "--rotate", "270", "--skew", "0.5", "--format", "pgm"},
      {"--ppi", "700", "--bits", "16", "--blur", "0.08", "--skew", "-8"},
      {"--ppi", "600,540", "--min-is-white", "--compression", "lzw", "--blur", "0.01"},
      {"--ppi", "400", "--invert", "--tone", "gamma", "--rotate", "90"},
      {"--kind", "bar"},
      {"--kind", "bar", "--rotate", "90", "--skew", "3", "--surround"},
      {"--kind", "bar", "--rotate", "180", "--skew", "-8", "--bits", "16"},
      {"--kind", "bar", "--skew", "0.5", "--noise", "0.01", "--bits", "16"},
      {"--kind", "bar", "--rotate", "270", "--blur", "0.08", "--format", "pgm", "--min-is-white"},
      // Skew, noise and heavy blur together: only the wide bars keep a plateau.
      {"--kind", "bar", "--ppi", "600", "--rotate", "90", "--skew", "3", "--noise", "0.01", "--blur",
       "0.08"},
      // A steep tone curve leaves the second pattern's bars gray, and the
      // margins hold the target turned about its widest pattern as well.
      {"--kind", "bar", "--tone", "s:5", "--blur", "0.05", "--offset", "600,300", "--scan-size",
       "1330,860"},
      // Under heavy blur, at a whole-pixel offset, where the steep curve
      // moves the edge readings of the coarse bars most.
      {"--kind", "bar", "--tone", "s:5", "--blur", "0.08", "--offset", "100,100"},
};

class MtfLocateCorners : public ::testing::TestWithParam<GeneratorArgs> {};
TEST_P(MtfLocateCorners, MatchTheTruth) { expect_located_at_truth(GetParam()); }
INSTANTIATE_TEST_SUITE_P(MtfLocate, MtfLocateCorners, ::testing::ValuesIn(kCornerCases),
                         generator_case_name);

// Rows of the layout survey: whatever layout the data file describes, the
// corners are found. Patches that abut (density bands of one column), a
// grid of three-bar patterns, one row of patterns inside a margin and a
// frame line, one row of patterns of unequal heights under noise (their
// middles a fraction of a pattern apart fix no scale across the row), and
// resolutions of 1:2 either way with 3 mm of paper, the PGM without
// resolution tags.
class AnyLayout : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(AnyLayout, TheDataFileDescribesIsLocated) {
  SCOPED_TRACE(joined(GetParam()));
  ScratchDir dir;
  const Generated g = generate(dir, GetParam());
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  expect_truth(locate(dir, g), g);
}

INSTANTIATE_TEST_SUITE_P(
    MtfLocate, AnyLayout,
    ::testing::Values(
        std::vector<std::string>{"--layout-seed", "9"},
        std::vector<std::string>{"--layout-seed", "16", "--ppi", "1000", "--rotate", "90",
                                 "--noise", "0.01", "--surround"},
        std::vector<std::string>{"--kind", "bar", "--layout-seed", "35"},
        std::vector<std::string>{"--kind", "bar", "--layout-seed", "36", "--rotate", "90",
                                 "--surround"},
        std::vector<std::string>{"--kind", "bar", "--bar-rows", "one", "--inner-margin", "3",
                                 "--frame", "0.5", "--bars", "3", "--rotate", "270", "--skew", "5",
                                 "--noise", "0.01", "--surround"},
        std::vector<std::string>{"--kind", "bar", "--layout-seed", "24", "--noise", "0.01",
                                 "--seed", "2", "--surround"},
        std::vector<std::string>{"--ppi", "600,1200", "--paper", "3"},
        std::vector<std::string>{"--ppi", "1000,500", "--paper", "3", "--format", "pgm"},
        std::vector<std::string>{"--kind", "bar", "--ppi", "1000,500", "--paper", "3"},
        std::vector<std::string>{"--kind", "bar", "--ppi", "600,1200", "--paper", "3", "--format",
                                 "pgm", "--rotate", "90"}));

// The surroundings' light fall-off (4 % at the scan's corners) dims the
// density patches unevenly and changes the levels along every corner patch
// edge; without noise, under a wide blur that makes both count, the
// corners stay within 0.006 px (either left alone moves them 0.009 px or
// more).
TEST(MtfLocate, LightFallOffLeavesTheSineCornersInPlace) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--ppi", "500", "--bits", "16", "--rotate", "90", "--skew",
                                     "3", "--blur", "0.08", "--surround"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  expect_truth(locate(dir, g), g, 0.006);
}

// Camera files are located as the gray images they hold: a generated scan
// written as PNG (8 and 16 bits, gray and colour) and as JPEG.
TEST(MtfLocate, CameraFilesAreLocated) {
  struct Case {
    std::vector<std::string> opts;
    const char* file;
    int channels;
  };
  for (const Case& c : {Case{{"--skew", "-3", "--rotate", "90"}, "t.png", 1},
                        Case{{"--bits", "16", "--skew", "2"}, "t.png", 3},
                        Case{{"--kind", "bar", "--skew", "0.5"}, "t.png", 1},
                        Case{{"--skew", "3"}, "t.jpg", 1}}) {
    SCOPED_TRACE(std::string(c.file) + " " + joined(c.opts) + " channels " +
                 std::to_string(c.channels));
    ScratchDir dir;
    const Generated g = generate(dir, c.opts);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const GrayImage tiff = read_tiff(g.image_path);
    ASSERT_GT(tiff.width, 0);
    const CameraPixels px =
        gray_as_camera_pixels(tiff.value, tiff.width, tiff.height, tiff.bits, c.channels);
    if (std::string(c.file) == "t.png")
      write_test_png(dir.file(c.file), px, tiff.bits);
    else
      write_test_jpeg(dir.file(c.file), px, 95);
    const RunResult r = run_program_in(dir.path(), MTF_LOCATE_BINARY, {c.file, "t.txt"}, "");
    ASSERT_EQ(r.status, 0) << r.err;
    expect_truth(words(r.out), g);
    // mtf cannot read the file: no command for it, and one line saying so.
    const RunResult command =
        run_program_in(dir.path(), MTF_LOCATE_BINARY, {"--command", c.file, "t.txt"}, "");
    EXPECT_EQ(command.status, 2);
    EXPECT_EQ(command.out, "");
    EXPECT_EQ(command.err.find('\n'), command.err.size() - 1) << command.err;
    for (const std::string& words : {std::string("mtf-locate: ") + c.file,
                                     std::string("mtf reads TIFF, PGM and raw files"),
                                     std::string("mtf-measure measures PNG and JPEG")})
      EXPECT_NE(command.err.find(words), std::string::npos) << command.err;
  }
}

TEST(MtfLocate, JsonHoldsEveryField) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--ppi", "400,420", "--skew", "2", "--invert"});
  std::string json;
  for (const auto& w : locate(dir, g, {"--json"})) json += w + " ";
  for (const char* key :
       {"\"image\": \"t.tif\"", "\"datafile\": \"t.txt\"", "\"kind\": \"sine\"", "\"ul\": [",
        "\"ur\": [", "\"ll\": [", "\"lr\": [", "\"direction\": \"H\"", "\"rotation\": null",
        "\"inverted\": true", "\"ppi_h\": 400.", "\"ppi_v\": 420.", "\"skew_deg\": 2.0",
        "\"residual_px\": 0.0"})
    EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
}

TEST(MtfLocate, RefusalsAreOneLineAndStatusTwo) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--ppi", "300"});
  ASSERT_EQ(g.run.status, 0);
  ScratchDir bars;
  ASSERT_EQ(generate(bars, {"--kind", "bar", "--ppi", "300"}).run.status, 0);
  ScratchDir cut;
  ASSERT_EQ(generate(cut, {"--ppi", "300", "--skew", "8", "--scan-size", "1092,730"}).run.status, 0);
  ScratchDir half;  // only the two corner patches of the left side inside
  ASSERT_EQ(generate(half, {"--ppi", "300", "--skew", "5", "--scan-size", "560,720"}).run.status, 0);
  ScratchDir corner;  // only the upper-left corner patch inside
  ASSERT_EQ(generate(corner, {"--ppi", "300", "--skew", "5", "--scan-size", "800,500"}).run.status,
            0);
  dir.write("blank.pgm", "P5\n300 200\n255\n" + std::string(300 * 200, '\xe0'));
  dir.write("notes.tif", "not an image\n");
  struct Case {
    std::string image, data, what;
  };
  for (const Case& k : {Case{"blank.pgm", "t.txt", "no sine target"},
                        Case{"t.tif", bars.file("t.txt"), "no bar target"},
                        Case{bars.file("t.tif"), "t.txt", "no sine target"},
                        Case{cut.file("t.tif"), "t.txt", "cut by the image edge"},
                        Case{half.file("t.tif"), "t.txt", "cut by the image edge"},
                        Case{corner.file("t.tif"), "t.txt", "cut by the image edge"},
                        Case{"notes.tif", "t.txt", "neither TIFF nor PGM"},
                        Case{"missing.tif", "t.txt", "missing.tif"},
                        Case{"t.tif", "missing.txt", "missing.txt"},
                        Case{"t.tif", "notes.tif", "notes.tif"}}) {
    SCOPED_TRACE(k.image + " " + k.data);
    const RunResult r = run_program_in(dir.path(), MTF_LOCATE_BINARY, {k.image, k.data}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("mtf-locate: "), 0u) << r.err;
    EXPECT_NE(r.err.find(k.what), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

// An 8-bit PGM of w x h pixels whose gray at (col, row) is value(col, row).
std::string pgm(int w, int h, const std::function<int(int, int)>& value) {
  std::string out = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out += static_cast<char>(value(c, r));
  return out;
}

// The data file of a target `factor` times the size: every length times
// it, every frequency divided by it.
std::string scaled_data_file(const std::string& text, double factor) {
  std::istringstream in(text);
  std::vector<std::string> values;  // the data lines, comments left out
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') values.push_back(line);
  auto scaled = [](const std::string& v, double f) {
    std::ostringstream o;
    o.precision(10);
    o << std::stod(v) * f;
    return o.str();
  };
  std::string out = values[0] + "\n" + values[1] + "\n" + scaled(values[2], factor) + "\n" +
                    scaled(values[3], factor) + "\n";
  for (size_t i = 4; i + 6 < values.size() + 1;) {
    const bool uniform = values[i + 1] == "c" || values[i + 1] == "d";
    out += "#\n" + values[i] + "\n" + values[i + 1] + "\n";
    for (int k = 2; k < 6; ++k) out += scaled(values[i + k], factor) + "\n";
    out += uniform ? values[i + 6] + "\n"
                   : values[i + 6] + "\n" + scaled(values[i + 7], 1 / factor) + "\n";
    i += uniform ? 7 : 8;
  }
  return out;
}

// Each refusal names its own cause: a checkerboard or noise is no target,
// a target seen from the back (mirrored, or transposed: mirrored and
// turned) is named so rather than cut by the edge; two targets in one
// scan, and a target four times smaller than its data file says (in a
// scan whose tags state its resolution, and in one without tags), are
// refused.
TEST(MtfLocate, RefusalsNameTheirCause) {
  ScratchDir sine, bar, dir;
  const Generated gs = generate(sine, {"--ppi", "500"});
  const Generated gb = generate(bar, {"--kind", "bar", "--ppi", "500"});
  ASSERT_EQ(gs.run.status, 0);
  ASSERT_EQ(gb.run.status, 0);
  const GrayImage s = read_tiff(gs.image_path), b = read_tiff(gb.image_path);
  ASSERT_GT(s.width, 0);
  ASSERT_GT(b.width, 0);
  for (const auto& kind :
       {std::make_pair(std::string("sine"), &s), std::make_pair(std::string("bar"), &b)}) {
    const GrayImage& g = *kind.second;
    const std::string k = kind.first;
    dir.write(k + "_mirror.pgm",
              pgm(g.width, g.height, [&](int c, int r) { return (int)g.at(g.width - 1 - c, r); }));
    dir.write(k + "_transposed.pgm",
              pgm(g.height, g.width, [&](int c, int r) { return (int)g.at(r, c); }));
    dir.write(k + "_two.pgm",
              pgm(2 * g.width, g.height, [&](int c, int r) { return (int)g.at(c % g.width, r); }));
    dir.write(k + "_plain.pgm",
              pgm(g.width, g.height, [&](int c, int r) { return (int)g.at(c, r); }));
    dir.write(k + "_x4.txt", scaled_data_file((k == "sine" ? sine : bar).read("t.txt"), 4));
    dir.write(k + "_x4.tif", (k == "sine" ? sine : bar).read("t.tif"));
  }
  dir.write("checker.pgm",
            pgm(900, 600, [](int c, int r) { return ((c / 40) + (r / 40)) % 2 ? 30 : 220; }));
  // Noise whose power falls as 1/f: octaves of smooth random fields, each
  // as strong as it is coarse.
  std::vector<double> noise(900 * 600, 0.0);
  uint64_t state = 7;
  auto unit = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 11) * 0x1.0p-53;
  };
  for (int cell = 2; cell <= 256; cell *= 2) {
    const int gw = 900 / cell + 2, gh = 600 / cell + 2;
    std::vector<double> grid(gw * gh);
    for (double& v : grid) v = unit();
    for (int r = 0; r < 600; ++r)
      for (int c = 0; c < 900; ++c) {
        const int ic = c / cell, ir = r / cell;
        const double tc = (c % cell) / (double)cell, tr = (r % cell) / (double)cell;
        noise[r * 900 + c] +=
            cell * ((grid[ir * gw + ic] * (1 - tc) + grid[ir * gw + ic + 1] * tc) * (1 - tr) +
                    (grid[(ir + 1) * gw + ic] * (1 - tc) + grid[(ir + 1) * gw + ic + 1] * tc) * tr);
      }
  }
  const auto range = std::minmax_element(noise.begin(), noise.end());
  const double lo = *range.first, span = *range.second - lo;
  dir.write("noise.pgm", pgm(900, 600, [&](int c, int r) {
              return (int)(255 * (noise[r * 900 + c] - lo) / span);
            }));
  dir.write("sine.txt", sine.read("t.txt"));
  dir.write("bar.txt", bar.read("t.txt"));
  struct Case {
    std::string image, data, what;
  };
  const std::string mirrored = "target of sine.txt is seen mirrored";
  const std::string two = "two targets found; crop the scan to one";
  const std::string scale = "is drawn at a scale the data file does not fit";
  for (const Case& k :
       {Case{"checker.pgm", "sine.txt", "no sine target"},
        Case{"noise.pgm", "sine.txt", "no sine target"},
        Case{"checker.pgm", "bar.txt", "no bar target"},
        Case{"sine_mirror.pgm", "sine.txt", mirrored},
        Case{"sine_transposed.pgm", "sine.txt", mirrored},
        Case{"bar_mirror.pgm", "bar.txt", "target of bar.txt is seen mirrored"},
        Case{"bar_transposed.pgm", "bar.txt", "target of bar.txt is seen mirrored"},
        Case{"sine_two.pgm", "sine.txt", two}, Case{"bar_two.pgm", "bar.txt", two},
        Case{"sine_x4.tif", "sine_x4.txt", scale + " (125 ppi found, the scan states 500 ppi)"},
        Case{"sine_plain.pgm", "sine_x4.txt", scale + " (125 ppi found, outside 150"},
        Case{"bar_x4.tif", "bar_x4.txt", scale + " (125 ppi found, the scan states 500 ppi)"},
        Case{"bar_plain.pgm", "bar_x4.txt", scale}}) {
    SCOPED_TRACE(k.image + " " + k.data);
    const RunResult r = run_program_in(dir.path(), MTF_LOCATE_BINARY, {k.image, k.data}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("mtf-locate: " + k.image + ": "), 0u) << r.err;
    EXPECT_NE(r.err.find(k.what), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // The plain copies are found: the causes above are the fixtures' own.
  for (const char* image : {"sine_plain.pgm", "bar_plain.pgm"}) {
    const RunResult r = run_program_in(
        dir.path(), MTF_LOCATE_BINARY,
        {image, std::string(image).substr(0, 3) == "sin" ? "sine.txt" : "bar.txt"}, "");
    EXPECT_EQ(r.status, 0) << image << r.err;
  }
}

// The printed command, run by a shell that finds mtf, measures the target
// as the generator's own command with the true corners does; names with a
// blank reach mtf whole. The S-shaped tone curves leave the fine bars
// nearly as light as the paper and shift every blurred edge's reading; the
// steeper one, under heavy blur, the second pattern's bars well short of
// the ink. Random layouts of both kinds measure alike too.
TEST(MtfLocate, CommandMeasuresTheTarget) {
  const std::string bin = std::string(MTF_BINARY).substr(0, std::string(MTF_BINARY).rfind('/'));
  const std::string path = "PATH='" + bin + "':$PATH; ";
  for (const std::vector<std::string>& opts :
       {std::vector<std::string>{"--skew", "-2.5", "--rotate", "270"},
        std::vector<std::string>{"--invert", "--skew", "1", "--bits", "16"},
        std::vector<std::string>{"--kind", "bar", "--tone", "s", "--blur", "0.05", "--skew", "2"},
        std::vector<std::string>{"--kind", "bar", "--tone", "s:5", "--blur", "0.08"},
        std::vector<std::string>{"--layout-seed", "4", "--skew", "1"},
        std::vector<std::string>{"--kind", "bar", "--layout-seed", "33", "--skew", "-1"}}) {
    SCOPED_TRACE(joined(opts));
    ScratchDir dir;
    const Generated g = generate(dir, opts);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    expect_truth(locate(dir, g), g);
    dir.write("my scan.tif", dir.read("t.tif"));
    dir.write("my data.txt", dir.read("t.txt"));
    const RunResult loc =
        run_program_in(dir.path(), MTF_LOCATE_BINARY, {"--command", "my scan.tif", "my data.txt"}, "");
    ASSERT_EQ(loc.status, 0) << loc.err;
    const RunResult located = run_program_in(dir.path(), "/bin/sh", {"-c", path + loc.out}, "");
    ASSERT_EQ(located.status, 1) << loc.out << located.err;
    const RunResult truth = run_program_in(
        dir.path(), "/bin/sh", {"-c", path + joined(g.truth.item.at("command"))}, "");
    const std::vector<SineRow> want = sine_table(truth.out), got = sine_table(located.out);
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].frequency, want[i].frequency);
      EXPECT_NEAR(got[i].peak, want[i].peak, 0.003) << want[i].frequency;
    }
  }
}

}  // namespace
