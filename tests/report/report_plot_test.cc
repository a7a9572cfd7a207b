// The SVG plot, rendered to PNG by a real rasteriser, shows the measured
// curves (peak, average, device), the limit curves and the aliasing marks
// in their colours.
#include "report/report_plot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

struct Rgb {
  int r, g, b;
};

// Decodes an 8-bit RGB(A) PNG into rows of pixels.
std::vector<std::vector<Rgb>> read_png(const std::string& path) {
  std::vector<std::vector<Rgb>> pixels;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // A file that cannot be read gives no rows, which the caller's check of the image height turns
  // into a failure.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> buf(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return pixels;
  for (unsigned y = 0; y < image.height; y++) {
    std::vector<Rgb> row;
    for (unsigned x = 0; x < image.width; x++) {
      // Rows are packed without padding, three bytes a pixel, because the stride passed above is
      // 0.
      const unsigned char* p = &buf[(y * image.width + x) * 3];
      row.push_back({p[0], p[1], p[2]});
    }
    pixels.push_back(row);
  }
  return pixels;
}

// Counts pixels in columns x0 up to but not including x1 whose channels each differ from the
// colour by less than 30, which still accepts slightly blended edge pixels. It covers the full
// height, so whatever the legend draws in that colour counts as well.
int count_near(const std::vector<std::vector<Rgb>>& img, Rgb c, int x0, int x1) {
  int n = 0;
  for (const auto& row : img)
    for (int x = x0; x < x1 && x < (int)row.size(); x++)
      if (abs(row[x].r - c.r) < 30 && abs(row[x].g - c.g) < 30 && abs(row[x].b - c.b) < 30) n++;
  return n;
}

// A report with every feature the plot can show. The average runs 0.03 below the peak and the
// device value 0.04 above it, so the three curves stay apart. The 8 cy/mm patch is out of spec;
// the 9 cy/mm patch is aliased and has no device value. At 500 ppi Nyquist is about 9.84 cy/mm,
// just above the last patch.
Report sample_report() {
  Report r;
  r.image_file = "scan.tif";
  r.serial_number = "SN-42";
  r.direction = "Horizontal";
  r.spec = "PIV";
  r.has_resolution = true;
  r.ppi_horz = r.ppi_vert = 500;
  const double f[] = {1, 2, 4, 6, 8, 9};
  const double m[] = {0.98, 0.93, 0.8, 0.64, 0.48, 0.35};
  for (int i = 0; i < 6; i++) {
    PatchResult p;
    p.target_frequency = p.image_frequency = f[i];
    p.modulation = 0.6;
    p.peak = m[i];
    p.has_average = true;
    p.average = m[i] - 0.03;
    p.aliased = i == 5;
    p.out_of_spec = i == 4;
    p.has_device = i < 5;
    p.device = m[i] + 0.04;
    r.patches.push_back(p);
  }
  return r;
}

// A sloping lower and a flat upper limit, defined at every frequency. At 8 cy/mm the lower one is
// 1.0 - 0.48 = 0.52, so the sample's peak of 0.48 there does lie outside.
LimitFunction straight_limits() {
  return [](double f, double* low, double* high) {
    *low = 1.0 - 0.06 * f;
    *high = 1.12;
    return true;
  };
}

// Number of the legend's rows and its box (x, y, width, height) from the SVG text.
struct Legend {
  int rows = 0;
  double x = 0, y = 0, w = 0, h = 0;
};

// Takes the first rect after the legend's opening tag as its box and counts text elements up to
// the next closing g. A group nested inside the legend would end the count early, and the box is
// read only if its attributes keep this order. Without a legend all fields stay 0.
Legend legend_of(const std::string& svg) {
  Legend l;
  const size_t at = svg.find("<g id=\"legend\">");
  if (at == std::string::npos) return l;
  sscanf(svg.c_str() + svg.find("<rect", at), "<rect x=\"%lf\" y=\"%lf\" width=\"%lf\" height=\"%lf\"",
         &l.x, &l.y, &l.w, &l.h);
  for (size_t p = svg.find("<text", at); p != std::string::npos && p < svg.find("</g>", at);
       p = svg.find("<text", p + 1))
    l.rows++;
  return l;
}

TEST(ReportPlot, RenderedPngShowsCurvesLimitsAndMarks) {
  ScratchDir dir;
  {
    // The stream lives in its own block so that the file is flushed and closed before rsvg-convert
    // opens it.
    std::ofstream svg(dir.file("plot.svg"));
    write_svg_plot(sample_report(), straight_limits(), "PIV 500 ppi", svg);
  }
  const std::string cmd = "rsvg-convert -o '" + dir.file("plot.png") + "' '" + dir.file("plot.svg") + "'";
  ASSERT_EQ(system(cmd.c_str()), 0) << "rsvg-convert (Debian package librsvg2-bin) is needed";
  const auto img = read_png(dir.file("plot.png"));
  ASSERT_GT(img.size(), 500u) << "the axes, and the legend under them";
  // Columns 70 to 736 span the axes. The minimum counts are far below a full curve's pixels, so
  // small differences in rendering do not matter.
  EXPECT_GT(count_near(img, {0x1f, 0x5f, 0xbf}, 70, 736), 300) << "peak curve";
  EXPECT_GT(count_near(img, {0x2a, 0x9d, 0x3a}, 70, 736), 150) << "average curve";
  EXPECT_GT(count_near(img, {0x00, 0x83, 0x8f}, 70, 736), 150) << "device curve";
  EXPECT_GT(count_near(img, {0xe0, 0x80, 0x00}, 70, 736), 150) << "limit curves";
  EXPECT_GT(count_near(img, {0x8e, 0x24, 0xaa}, 70, 736), 20) << "aliasing mark";
  EXPECT_GT(count_near(img, {0xdd, 0x00, 0x00}, 70, 736), 40) << "failing patch ring";
  EXPECT_GT(count_near(img, {0x55, 0x55, 0x55}, 70, 736), 100) << "Nyquist line";
  EXPECT_EQ(count_near(img, {0x1f, 0x5f, 0xbf}, 736, 760), 0) << "nothing right of the axes";
  // Set MTF_KEEP_PLOT to a path to get a copy of the rendered picture for viewing.
  if (const char* keep = getenv("MTF_KEEP_PLOT")) {
    const std::string copy = std::string("cp '") + dir.file("plot.png") + "' '" + keep + "'";
    EXPECT_EQ(system(copy.c_str()), 0);
  }
}

// The legend lies under the axes and lists only what the plot shows; a
// patch whose wave is gone gets no aliasing cross, whatever mtf's mark says.
TEST(ReportPlot, LegendListsOnlyWhatOccurs) {
  // The variants build on each other: clean keeps only the peak curve and the resolution, camera
  // also loses the resolution and with it the Nyquist line, and gone gives clean one aliased patch
  // whose device value is a tenth of its peak, 0.035 against 0.35.
  Report clean = sample_report();
  for (PatchResult& p : clean.patches)
    p.aliased = p.out_of_spec = p.has_average = p.has_device = false;
  Report camera = clean;
  camera.has_resolution = false;
  camera.ppi_horz = camera.ppi_vert = 0;
  camera.camera_scale = 10;
  Report gone = clean;
  gone.patches[5].aliased = gone.patches[5].has_device = true;
  gone.patches[5].device = 0.1 * gone.patches[5].peak;
  struct Case {
    const char* name;
    Report report;
    bool limits;
    int legend_rows;
    std::vector<const char*> present, absent;
  } cases[] = {
      {"everything", sample_report(), true, 8,
       {"peak MTF", "average MTF", "device MTF (sine fit, not certified)", "PIV 500 ppi lower limit",
        "PIV 500 ppi upper limit",
        "outside the limits", "aliasing detected", "Nyquist frequency", "Nyquist 9.84 cy/mm"},
       {}},
      {"clean, no spec", clean, false, 2,
       {"peak MTF", "Nyquist frequency"},
       {"average MTF", "device", "limit", "outside the limits", "aliasing detected", "spec-low"}},
      {"camera without resolution", camera, false, 1, {"peak MTF", "Image-plane frequency"}, {"Nyquist"}},
      {"aliased where no modulation is left", gone, false, 3, {"device MTF"},
       {"aliasing detected", "class=\"aliased\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    // The label is passed even without limits, so the case without a spec also shows that a label
    // alone draws no limit entry.
    write_svg_plot(c.report, c.limits ? straight_limits() : LimitFunction(), "PIV 500 ppi", out);
    const std::string svg = out.str();
    for (const char* text : c.present) EXPECT_NE(svg.find(text), std::string::npos) << text;
    for (const char* text : c.absent) EXPECT_EQ(svg.find(text), std::string::npos) << text;
    const Legend l = legend_of(svg);
    EXPECT_EQ(l.rows, c.legend_rows);
    double height = 0;
    ASSERT_EQ(sscanf(svg.c_str(), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"760\" height=\"%lf\"",
                     &height), 1);
    // SVG's y grows downwards, so a larger y is lower on the page. The height is read from the
    // file because it varies with the legend, while the width is fixed at 760.
    EXPECT_GE(l.x, 70);
    EXPECT_LE(l.x + l.w, 760) << "legend box within the canvas";
    EXPECT_GE(l.y, 500 - 60 + 40) << "under the axes and their labels";
    EXPECT_LE(l.y + l.h, height);
  }
}

// Values no measurement gives reach the plot from callers that do not read
// a report (mtf-measure's device MTF): the axes keep a bounded number of
// ticks and every point stays near the canvas, however far off the value.
TEST(ReportPlot, ValuesFarOffTheAxesDrawABoundedChart) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    const char* name;
    // A pointer to member lets each row choose which patch value to spoil. The two resolution rows
    // set an ordinary peak of 0.5, so only the resolution is out of the ordinary there.
    double PatchResult::*field;
    double value;
    double resolution;
  } cases[] = {
      {"device inf", &PatchResult::device, inf, 500},
      {"device nan", &PatchResult::device, nan, 500},
      {"peak near the largest double", &PatchResult::peak, 1.7e308, 500},
      {"average huge negative", &PatchResult::average, -1e300, 500},
      {"frequency inf", &PatchResult::image_frequency, inf, 500},
      {"frequency tiny", &PatchResult::image_frequency, 1e-300, 500},
      {"resolution inf", &PatchResult::peak, 0.5, inf},
      {"resolution nan", &PatchResult::peak, 0.5, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Report r = sample_report();
    r.ppi_horz = r.ppi_vert = c.resolution;
    // The third of six patches is changed, so the curve has good points on both sides of the bad
    // one.
    r.patches[2].*c.field = c.value;
    std::ostringstream out;
    write_svg_plot(r, straight_limits(), "PIV 500 ppi", out);
    const std::string svg = out.str();
    // A tick loop running towards a huge end value would show up here as an oversized file.
    EXPECT_LT(svg.size(), 40000u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    int grid_lines = 0;
    for (size_t at = svg.find("stroke=\"#e0e0e0\""); at != std::string::npos;
         at = svg.find("stroke=\"#e0e0e0\"", at + 1))
      grid_lines++;
    // At most 13 grid lines for each of the two axes.
    EXPECT_LE(grid_lines, 2 * 13);
    for (size_t at = svg.find(" points=\""); at != std::string::npos; at = svg.find(" points=\"", at + 1)) {
      // The searched text is 9 characters long, so at + 9 is the first character of the list,
      // which runs to the closing quote.
      std::istringstream points(svg.substr(at + 9, svg.find('"', at + 9) - at - 9));
      for (std::string xy; points >> xy;) {
        double x = 0, y = 0;
        ASSERT_EQ(sscanf(xy.c_str(), "%lf,%lf", &x, &y), 2) << xy;
        // Allows one canvas width or height beyond each edge. sscanf also accepts "nan" and "inf",
        // but every comparison with NaN is false and infinity is out of range, so both fail here.
        EXPECT_TRUE(x >= -760 && x <= 1520 && y >= -500 && y <= 1000) << xy;
      }
    }
  }
}

}  // namespace
