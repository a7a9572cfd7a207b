// The SVG plot, rendered to PNG by a real rasteriser, shows the measured
// curve, the limit curves and the aliasing marks in their colours.
#include "report_plot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

struct Rgb {
  int r, g, b;
};

// Decodes an 8-bit RGB(A) PNG into rows of pixels.
std::vector<std::vector<Rgb>> read_png(const std::string& path) {
  std::vector<std::vector<Rgb>> pixels;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> buf(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return pixels;
  for (unsigned y = 0; y < image.height; y++) {
    std::vector<Rgb> row;
    for (unsigned x = 0; x < image.width; x++) {
      const unsigned char* p = &buf[(y * image.width + x) * 3];
      row.push_back({p[0], p[1], p[2]});
    }
    pixels.push_back(row);
  }
  return pixels;
}

int count_near(const std::vector<std::vector<Rgb>>& img, Rgb c, int x0, int x1) {
  int n = 0;
  for (const auto& row : img)
    for (int x = x0; x < x1 && x < (int)row.size(); x++)
      if (abs(row[x].r - c.r) < 30 && abs(row[x].g - c.g) < 30 && abs(row[x].b - c.b) < 30) n++;
  return n;
}

Report sample_report() {
  Report r;
  r.image_file = "scan.tif";
  r.serial_number = "SN-42";
  r.direction = "Horizontal";
  r.spec = "PIV";
  const double f[] = {1, 2, 4, 6, 8, 10};
  const double m[] = {0.98, 0.93, 0.8, 0.64, 0.48, 0.35};
  for (int i = 0; i < 6; i++) {
    PatchResult p;
    p.target_frequency = p.image_frequency = f[i];
    p.modulation = 0.6;
    p.peak = m[i];
    p.has_average = true;
    p.average = m[i] - 0.03;
    p.aliased = i == 5;
    r.patches.push_back(p);
  }
  return r;
}

TEST(ReportPlot, RenderedPngShowsCurvesLimitsAndMarks) {
  ScratchDir dir;
  {
    std::ofstream svg(dir.file("plot.svg"));
    LimitFunction limits = [](double f, double* low, double* high) {
      *low = 1.0 - 0.06 * f;
      *high = 1.12;
      return true;
    };
    write_svg_plot(sample_report(), limits, "PIV 500 ppi", svg);
  }
  const std::string cmd = "rsvg-convert -o '" + dir.file("plot.png") + "' '" + dir.file("plot.svg") + "'";
  ASSERT_EQ(system(cmd.c_str()), 0) << "rsvg-convert (Debian package librsvg2-bin) is needed";
  const auto img = read_png(dir.file("plot.png"));
  ASSERT_EQ(img.size(), 500u);
  const int plot_right = 760 - 190;  // the legend lies to the right of the axes
  EXPECT_GT(count_near(img, {0x1f, 0x5f, 0xbf}, 70, plot_right), 300) << "peak curve";
  EXPECT_GT(count_near(img, {0x2a, 0x9d, 0x3a}, 70, plot_right), 150) << "average curve";
  EXPECT_GT(count_near(img, {0xe0, 0x80, 0x00}, 70, plot_right), 150) << "limit curves";
  EXPECT_GT(count_near(img, {0xdd, 0x00, 0x00}, 70, plot_right), 10) << "aliasing mark";
  EXPECT_GT(count_near(img, {0xdd, 0x00, 0x00}, plot_right, 760), 10) << "legend";
  if (const char* keep = getenv("MTF_KEEP_PLOT")) {
    const std::string copy = std::string("cp '") + dir.file("plot.png") + "' '" + keep + "'";
    EXPECT_EQ(system(copy.c_str()), 0);
  }
}

TEST(ReportPlot, NoLimitCurvesWithoutALimitFunction) {
  std::ostringstream svg;
  write_svg_plot(sample_report(), LimitFunction(), "", svg);
  EXPECT_EQ(svg.str().find("spec-low"), std::string::npos);
  EXPECT_NE(svg.str().find("id=\"peak\""), std::string::npos);
}

}  // namespace
