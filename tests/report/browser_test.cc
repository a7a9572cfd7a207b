// The report page in a real browser: the sample target (passing the PIV
// check) and a blurred target (failing Appendix F) are measured, their pages
// written by mtf-report and rendered by headless Chromium to PNG, and the
// pictures checked: their size, not blank, the plot's curve colour and the
// verdict banner's colour present. MTF_KEEP_SCREENSHOTS=DIR keeps them.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/mtf_arguments.h"
#include "html_page.h"
#include "report_plot.h"
#include "tools/generated_target.h"

namespace {

const int kWidth = 900, kHeight = 2600;  // browser window, CSS pixels

struct Rgb {
  int r, g, b;
};

Rgb parse_colour(const char* hex) {
  unsigned v = (unsigned)strtoul(hex + 1, nullptr, 16);
  return {(int)(v >> 16), (int)(v >> 8 & 255), (int)(v & 255)};
}

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  int count_near(Rgb c, int tolerance) const {
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      if (abs(rgb[i] - c.r) <= tolerance && abs(rgb[i + 1] - c.g) <= tolerance &&
          abs(rgb[i + 2] - c.b) <= tolerance)
        n++;
    return n;
  }
};

Picture read_png(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return Picture();
  p.width = image.width;
  p.height = image.height;
  return p;
}

std::string find_chromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    if (system(cmd.c_str()) == 0) return name;
  }
  return "";
}

// Renders `page` to `png` in a fresh browser profile; the sandbox is left
// off only where Chromium refuses it, as root.
bool screenshot(const ScratchDir& dir, const std::string& chromium, const std::string& page,
                const std::string& png, std::string* log) {
  std::vector<std::string> args = {"--headless", "--disable-gpu", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update",
                                   "--disable-sync", "--hide-scrollbars",
                                   "--user-data-dir=" + dir.file("profile-" + png),
                                   "--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight),
                                   "--screenshot=" + dir.file(png), "file://" + dir.file(page)};
  if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
  const RunResult run = run_program_in(dir.path(), "/usr/bin/env", [&] {
    std::vector<std::string> a = {chromium};
    a.insert(a.end(), args.begin(), args.end());
    return a;
  }(), "", 120);
  *log = run.err;
  return run.status == 0;
}

struct Case {
  const char* name;
  std::vector<std::string> generator;
  const char* options;    // mtf run options
  const char* banner;     // colour of the verdict banner
  const char* verdict;    // its opening word
};

TEST(ReportPageInBrowser, SampleAndFailingTargetRenderWithCurveAndVerdict) {
  const std::string chromium = find_chromium();
  if (chromium.empty())
    GTEST_SKIP() << "Chromium is not installed (Debian package chromium, installed by "
                    "tools/install_deps.sh): the report page is not rendered";
  const Case cases[] = {
      {"sample", {}, "aj", kBannerPassColour, "PASS"},
      {"failing", {"--blur", "0.05"}, "ak", kBannerFailColour, "FAIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Generated g = generate(dir, c.generator);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const RunResult mtf = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth),
                                         std::string(c.options) + "\nn\n");
    ASSERT_EQ(mtf.status, 1) << mtf.err;
    const RunResult conv = run_program_in(dir.path(), MTF_REPORT_BINARY, {"--html", "--out", "pages"}, "");
    ASSERT_EQ(conv.status, 0) << conv.err;
    const std::string page = dir.read("pages/t.html");
    ASSERT_NE(page.find(std::string("banner ") + (c.verdict[0] == 'P' ? "pass\">PASS" : "fail\">FAIL")),
              std::string::npos);

    std::string log;
    ASSERT_TRUE(screenshot(dir, chromium, "pages/t.html", "page.png", &log)) << log;
    const Picture pic = read_png(dir.file("page.png"));
    ASSERT_EQ(pic.width, kWidth) << log;
    ASSERT_EQ(pic.height, kHeight);
    const int all = pic.width * pic.height;
    EXPECT_LT(pic.count_near({255, 255, 255}, 8), all * 95 / 100) << "page is blank";
    EXPECT_GT(pic.count_near(parse_colour(kPeakColour), 40), 400) << "peak curve";
    // The banner spans the text column, about 40 px high.
    EXPECT_GT(pic.count_near(parse_colour(c.banner), 12), 15000) << "verdict banner";
    if (const char* keep = getenv("MTF_KEEP_SCREENSHOTS")) {
      const std::string copy =
          std::string("cp '") + dir.file("page.png") + "' '" + keep + "/" + c.name + ".png'";
      EXPECT_EQ(system(copy.c_str()), 0);
    }
  }
}

}  // namespace
