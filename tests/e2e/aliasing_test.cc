// The aliasing test seen from outside: a generated sine target with one
// patch mislabelled (its strongest frequency is not the expected one), one
// patch carrying a strong second frequency, one repainted above the Nyquist
// frequency and one beyond the sampling limit, measured in verbose mode.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/sine_table.h"
#include "support/test_images.h"
#include "support/generated_target.h"

namespace {

void write_tiff8(const std::string& path, const GrayImage& im) {
  TestScan scan;
  scan.cols = (unsigned)im.width;
  scan.rows = (unsigned)im.height;
  scan.values = im.value;
  ASSERT_TRUE(write_tiff(path, scan));
}

// Rewrites the pixels of one patch of an upright, unskewed target: new gray
// = paint(old gray, x in target mm).
template <class Paint>
void repaint(GrayImage* im, const Generated& g, const DataPatch& p, Paint paint) {
  const double ppi = g.truth.number("ppi"), col0 = g.truth.number("outer_ul", 0),
               row0 = g.truth.number("outer_ul", 1);
  for (int r = 0; r < im->height; r++)
    for (int c = 0; c < im->width; c++) {
      const double x = (c - col0) * 25.4 / ppi, y = (r - row0) * 25.4 / ppi;
      if (x < p.x || x > p.x + p.w || y < p.y || y > p.y + p.h) continue;
      const double v = paint(im->at(c, r), x);
      im->value[(size_t)r * im->width + c] = (uint16_t)std::lround(std::fmin(255, std::fmax(0, v)));
    }
}

// Replaces the frequency (the block's last line) of the named patch.
std::string relabel(const std::string& data, const std::string& name, const char* frequency) {
  std::istringstream in(data);
  std::string line, out;
  int countdown = -1;  // data lines left to the frequency line of the patch
  while (std::getline(in, line)) {
    const bool data_line = !line.empty() && line[0] != '#';
    if (data_line && line == name) countdown = 7;
    if (data_line && countdown >= 0 && countdown-- == 0) line = frequency;
    out += line + "\n";
  }
  return out;
}

const DataPatch* patch_named(const Generated& g, const std::string& name) {
  for (const DataPatch& p : g.data.patches)
    if (p.name == name) return &p;
  return nullptr;
}

TEST(AliasingRun, MarksAndReportsBothKinds) {
  ScratchDir dir;
  const Generated g = generate(dir, {});  // 500 ppi, sine patches 1 to 9 cycles/mm
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const DataPatch* s07 = patch_named(g, "S07");
  const DataPatch* s09 = patch_named(g, "S09");
  ASSERT_TRUE(s07 && s09);

  GrayImage im = read_tiff(g.image_path);
  ASSERT_GT(im.width, 0);
  // S07 (7 cycles/mm) gets a second wave of 4 cycles/mm at about half its
  // own amplitude in the image: decimation.
  repaint(&im, g, *s07, [](double v, double x) { return v + 15 * std::cos(2 * M_PI * 4 * x); });
  // S09 becomes a clean 10 cycles/mm wave (2 x 0.98 pixels per cycle), above
  // the Nyquist frequency of 9.84 but still sampled: folded, not aliased.
  repaint(&im, g, *s09, [](double, double x) { return 120 + 60 * std::sin(2 * M_PI * 10 * x); });
  write_tiff8(g.image_path, im);
  std::string data = dir.read("t.txt");
  data = relabel(data, "S09", "10.0");
  data = relabel(data, "S05", "4.5");   // the image shows 5: upscaling
  data = relabel(data, "S08", "12.0");  // 1.64 pixels per cycle: not sampled
  dir.write("t.txt", data);

  const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "e\nn\n");
  EXPECT_EQ(r.status, 1) << r.err;
  std::map<double, SineRow> rows;
  for (const SineRow& row : sine_table(r.out)) rows[row.frequency] = row;
  ASSERT_EQ(rows.size(), 9u) << r.out;
  for (const auto& [frequency, row] : rows) {
    SCOPED_TRACE(frequency);
    const bool marked = frequency == 4.5 || frequency == 7.0;
    EXPECT_EQ(row.mark, marked ? '*' : ' ');
    EXPECT_EQ(row.beyond, frequency == 12.0);
  }
  EXPECT_NE(r.out.find("*Aliasing from both upscaling and decimation detected\n"
                       " (See verbose output for details)\n\n"),
            std::string::npos)
      << r.out;

  const std::string& report = r.report;
  const size_t at = report.find("\nALIASING REPORT\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(report.find("    UPSCALING\n", at), std::string::npos);
  EXPECT_NE(report.find("    DECIMATION\n", at), std::string::npos);
  EXPECT_NE(report.find("\n\nAliasing Summary\n", at), std::string::npos);
  EXPECT_NE(report.find("\nAll data for secondary ratios (not tertiary)\n", at), std::string::npos);
  // The 10 cycles/mm segments are tested against their folded frequency.
  const size_t s09_at = report.find("Tgt cy/mm: 10.000000", at);
  ASSERT_NE(s09_at, std::string::npos);
  const std::string s09_lines =
      report.substr(s09_at, report.find("Tgt cy/mm", s09_at + 1) - s09_at);
  EXPECT_NE(s09_lines.find("max @ "), std::string::npos);
  EXPECT_EQ(s09_lines.find("UPSCALING"), std::string::npos);
}

TEST(AliasingRun, VerboseRunLeavesNoFileBehind) {
  ScratchDir dir;
  const Generated g = generate(dir, {});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "e\nn\n");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.report.find("max @ "), std::string::npos);
  for (const SineRow& row : sine_table(r.out)) EXPECT_EQ(row.mark, ' ') << row.frequency;
  EXPECT_EQ(r.out.find("*Aliasing"), std::string::npos);
  std::set<std::string> names;
  DIR* d = opendir(dir.path().c_str());
  ASSERT_NE(d, nullptr);
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.insert(e->d_name);
  closedir(d);
  EXPECT_EQ(names, (std::set<std::string>{"MTFOUT.txt", "t.tif", "t.txt", "t_truth.txt"}));
}

}  // namespace
