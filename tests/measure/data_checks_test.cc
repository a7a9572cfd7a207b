// mtf-measure's checks of a scan against what its data file states, and of
// the patches it measures: clipped patches marked, a data file that does
// not belong to the scan refused or named.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "measure_support.h"
#include "support/test_images.h"
#include "tools/generated_target.h"

namespace {

// The JSON object of the patch at `frequency` cy/mm in NAME.json, "" when
// there is none.
std::string patch_json(const std::string& json, const std::string& frequency) {
  const size_t at = json.find("{\"frequency_cy_mm\": " + frequency + ",");
  return at == std::string::npos ? "" : json.substr(at, json.find('}', at) - at + 1);
}

// The generated scan with every pixel of one sine patch that lies in the
// darkest `share` of the patch's gray range set to gray 0: an upright scan,
// the patch's rectangle from the data file and the outer corner.
void clip_valleys(const ScratchDir& dir, const Generated& g, const std::string& patch,
                  double share) {
  const GrayImage img = read_tiff(dir.path() + "/t.tif");
  ASSERT_GT(img.width, 0);
  const double col_per_mm = g.truth.number("ppi", 0) / 25.4,
               row_per_mm = g.truth.number("ppi", 1) / 25.4;
  const double left = g.truth.number("outer_ul", 0), top = g.truth.number("outer_ul", 1);
  for (const DataPatch& p : g.data.patches) {
    if (p.name != patch) continue;
    const int c0 = (int)std::ceil(left + p.x * col_per_mm),
              c1 = (int)(left + (p.x + p.w) * col_per_mm);
    const int r0 = (int)std::ceil(top + p.y * row_per_mm),
              r1 = (int)(top + (p.y + p.h) * row_per_mm);
    double lo = 1e9, hi = 0;
    for (int r = r0; r <= r1; r++)
      for (int c = c0; c <= c1; c++)
        lo = std::fmin(lo, img.at(c, r)), hi = std::fmax(hi, img.at(c, r));
    TestScan scan;
    scan.cols = img.width, scan.rows = img.height;
    scan.values = img.value;
    for (int r = r0; r <= r1; r++)
      for (int c = c0; c <= c1; c++)
        if (img.at(c, r) < lo + share * (hi - lo)) scan.values[(size_t)r * img.width + c] = 0;
    write_test_tiff(dir.path() + "/t.tif", scan, img.bits, 1);
    return;
  }
  FAIL() << "no patch " << patch;
}

// A sine patch driven into black over part of its area: its row in the
// JSON, the CSV and the page says so, and a problem line names it; the
// patches around it are not marked. mtf's report stays as it is.
TEST(MeasureClipping, PatchDrivenIntoBlackIsMarked) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--ppi", "600,620", "--bits", "16", "--tone", "gamma"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  clip_valleys(dir, g, "S05", 0.2);
  const std::vector<std::string> args = corner_args(g.truth);
  const RunResult run = run_program_in(
      dir.path(), MTF_MEASURE_BINARY,
      {"--html", "--corners", corners_flag(args), "--direction", args[6], "t.tif"}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string json = dir.read("mtf-results/t.json");
  const std::string clipped = patch_json(json, "5");
  ASSERT_NE(clipped, "") << json;
  EXPECT_EQ(json_value(clipped, "clipped"), "true") << clipped;
  const double fraction = atof(json_value(clipped, "clipped_fraction").c_str());
  EXPECT_GT(fraction, 0.05);
  EXPECT_LT(fraction, 0.5);
  for (const char* f : {"4", "6"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(json_value(patch_json(json, f), "clipped"), "false");
    EXPECT_EQ(json_value(patch_json(json, f), "clipped_fraction"), "0");
  }
  char line[160];
  snprintf(line, sizeof line,
           "the patch at 5 cy/mm is clipped: %.1f %% of its pixels at gray 0; its peak reads low",
           100 * fraction);
  EXPECT_NE(json.find(std::string("\"") + line + "\""), std::string::npos) << json;
  const std::string page = dir.read("mtf-results/t.html");
  EXPECT_NE(page.find(line), std::string::npos);
  snprintf(line, sizeof line, "<td class=\"fail\">%.1f %% clipped</td>", 100 * fraction);
  EXPECT_NE(page.find(line), std::string::npos) << line;
  const std::string csv = dir.read("mtf-results/t.csv");
  EXPECT_NE(csv.find(",clipped_fraction,clipped,"), std::string::npos) << csv;
  EXPECT_EQ(dir.read("mtf-results/t.report.txt").find("clipped"), std::string::npos);
}

}  // namespace
