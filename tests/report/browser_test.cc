// The report pages in a real browser, rendered by headless Chromium to PNG
// and the pictures checked: their size, not blank, the plot's curve colour,
// the verdict colours and the picture of where it measured. Pages come from
// mtf-report (saved reports of the sample target within the PIV limits, not
// checked for want of clipped pixel counts, and of a blurred target failing
// Appendix F) and from one batch of mtf-measure
// (its pages and index). MTF_KEEP_SCREENSHOTS=DIR keeps the screenshots; the
// batch's are the pictures of docs/reading-the-report.md, under their names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "browser.h"
#include "support/harness.h"
#include "page_support.h"
#include "report/html_page.h"
#include "report/report_plot.h"
#include "support/mtf_arguments.h"
#include "support/generated_target.h"

namespace {

const int kWidth = 900, kHeight = 2900;  // browser window of a page, CSS pixels
const int kIndexHeight = 700;            // and of a batch index

struct Rgb {
  int r, g, b;
};

Rgb parse_colour(const char* hex) {
  unsigned v = (unsigned)strtoul(hex + 1, nullptr, 16);
  return {(int)(v >> 16), (int)(v >> 8 & 255), (int)(v & 255)};
}

int count_near(const RgbImage& pic, Rgb c, int tolerance) {
  int n = 0;
  for (size_t i = 0; i + 2 < pic.rgb.size(); i += 3)
    if (abs(pic.rgb[i] - c.r) <= tolerance && abs(pic.rgb[i + 1] - c.g) <= tolerance &&
        abs(pic.rgb[i + 2] - c.b) <= tolerance)
      n++;
  return n;
}

// The colour most pixels of the picture have.
Rgb commonest_colour(const RgbImage& pic) {
  std::map<int, int> counts;
  for (size_t i = 0; i + 2 < pic.rgb.size(); i += 3)
    counts[pic.rgb[i] << 16 | pic.rgb[i + 1] << 8 | pic.rgb[i + 2]]++;
  int best = 0, most = 0;
  for (const auto& c : counts)
    if (c.second > most) best = c.first, most = c.second;
  return {best >> 16, best >> 8 & 255, best & 255};
}

// Renders `page` (relative to dir) in a fresh browser profile and returns the
// screenshot. An empty image, with Chromium's messages in *log, when it fails.
RgbImage screenshot(const ScratchDir& dir, const std::string& chromium, const std::string& page,
                    const std::string& name, int height, std::string* log) {
  const std::string png = name + ".png";
  std::vector<std::string> args = chromium_command(chromium, dir.file("profile-" + name), kWidth, height);
  args.push_back("--screenshot=" + dir.file(png));
  args.push_back("file://" + dir.file(page));
  const RunResult run = run_program_in(dir.path(), "/usr/bin/env", args, "", 120);
  *log = run.err;
  if (run.status != 0) return RgbImage();
  if (const char* keep = getenv("MTF_KEEP_SCREENSHOTS")) {
    const std::string copy = "cp '" + dir.file(png) + "' '" + keep + "/" + png + "'";
    EXPECT_EQ(system(copy.c_str()), 0);
  }
  return decode_png(dir.read(png));
}

// A page of the window's size that is not blank.
void expect_rendered(const RgbImage& pic, int height, const std::string& log) {
  ASSERT_EQ(pic.width, kWidth) << log;
  ASSERT_EQ(pic.height, height);
  EXPECT_LT(count_near(pic, {255, 255, 255}, 8), pic.width * pic.height * 95 / 100) << "blank";
}

struct Case {
  const char* name;
  std::vector<std::string> generator;
  const char* options;  // mtf run options
  const char* banner;   // colour of the verdict banner
  const char* verdict;  // its class and opening words
};

TEST(ReportPageInBrowser, SampleAndFailingTargetRenderWithCurveAndVerdict) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << chromium_missing();
  const Case cases[] = {
      // A saved report holds no clipped pixel counts: its pass is not checked.
      {"sample", {}, "aj", kBannerUncheckedColour, "unchecked\">NOT CHECKED"},
      {"failing", {"--blur", "0.05"}, "ak", kBannerFailColour, "fail\">FAIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Generated g = generate(dir, c.generator);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const RunResult mtf = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth),
                                         std::string(c.options) + "\nn\n");
    ASSERT_EQ(mtf.status, 1) << mtf.err;
    const RunResult conv =
        run_program_in(dir.path(), MTF_REPORT_BINARY, {"--html", "--out", "pages"}, "");
    ASSERT_EQ(conv.status, 0) << conv.err;
    const std::string page = dir.read("pages/t.html");
    ASSERT_NE(page.find(std::string("banner ") + c.verdict), std::string::npos);

    std::string log;
    const RgbImage pic = screenshot(dir, chromium, "pages/t.html",
                                    std::string("mtf-report-") + c.name, kHeight, &log);
    expect_rendered(pic, kHeight, log);
    EXPECT_GT(count_near(pic, parse_colour(kPeakColour), 40), 400) << "peak curve";
    // The banner spans the text column, about 40 px high.
    EXPECT_GT(count_near(pic, parse_colour(c.banner), 12), 15000) << "verdict banner";
  }
}

// One batch of mtf-measure with the PIV check: the sample target passes, a
// blurred one fails, a file that is no image is not measured. Its pages show
// the picture of where it measured; its index shows each kind of row.
TEST(ReportPageInBrowser, MeasuredPagesShowThePictureAndTheIndexEveryRow) {
  const std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << chromium_missing();
  ScratchDir dir;
  for (const auto& scan : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"sample", {}}, {"blurred", {"--blur", "0.05"}}}) {
    ScratchDir gen;
    const Generated g = generate(gen, scan.second);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    dir.write(scan.first + ".tif", gen.read("t.tif"));
    dir.write(scan.first + ".txt", gen.read("t.txt"));
  }
  dir.write("broken.tif", "this is no image");
  dir.write("broken.txt", dir.read("sample.txt"));
  const RunResult run = run_program_in(
      dir.path(), MTF_MEASURE_BINARY,
      {"--spec", "piv", "--out", "pages", "sample.tif", "blurred.tif", "broken.tif"}, "");
  ASSERT_EQ(run.status, 2) << run.err;

  struct Page {
    const char* scan;
    const char* screenshot;  // the name of its picture in docs/
    const char* banner;
  };
  for (const Page& c : {Page{"sample", "report-page-sample", kBannerPassColour},
                        Page{"blurred", "report-page-failing", kBannerFailColour}}) {
    SCOPED_TRACE(c.scan);
    const std::string file = std::string("pages/") + c.scan + ".html";
    const RgbImage picture = decode_png(embedded_png(dir.read(file)));
    ASSERT_EQ(picture.width, 1200) << "the scan's long side, shrunk to the page's";
    std::string log;
    const RgbImage pic = screenshot(dir, chromium, file, c.screenshot, kHeight, &log);
    expect_rendered(pic, kHeight, log);
    EXPECT_GT(count_near(pic, parse_colour(kPeakColour), 40), 400) << "peak curve";
    EXPECT_GT(count_near(pic, parse_colour(c.banner), 12), 15000) << "verdict banner";
    // The scan's margin, the picture's commonest colour, fills a good part of
    // the picture as the page shows it (about 700 x 490 CSS pixels).
    EXPECT_GT(count_near(pic, commonest_colour(picture), 2), 40000)
        << "picture of where it measured";
  }

  std::string log;
  const RgbImage index =
      screenshot(dir, chromium, "pages/index.html", "report-index", kIndexHeight, &log);
  expect_rendered(index, kIndexHeight, log);
  // Each verdict cell is about 330 x 40 pixels; the not-measured row spans the table.
  EXPECT_GT(count_near(index, parse_colour(kPassCellColour), 3), 5000) << "passing row";
  EXPECT_GT(count_near(index, parse_colour(kFailCellColour), 3), 5000) << "failing row";
  EXPECT_GT(count_near(index, parse_colour(kErrorCellColour), 3), 5000) << "row not measured";
}

}  // namespace
