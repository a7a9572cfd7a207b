// Geometry through the real program: one generated sine target scanned
// upright, upside down and turned a quarter either way (stored plain, LZW,
// PackBits and PGM) is measured with the same resolution and skew, and its
// diagnostic image, turned upright again, shows the same measuring areas and
// marks; a target that reaches outside the scan ends the run with the quit
// message.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/generated_target.h"

namespace {

// Undoes the generator's clockwise turn of the whole scan by `degrees`.
GrayImage upright(const GrayImage& s, int degrees) {
  if (degrees == 0) return s;
  GrayImage u = s;
  const bool quarter = degrees == 90 || degrees == 270;
  u.width = quarter ? s.height : s.width;
  u.height = quarter ? s.width : s.height;
  u.value.clear();
  for (int y = 0; y < u.height; y++)
    for (int x = 0; x < u.width; x++) {
      if (degrees == 90) u.value.push_back(s.value[(size_t)x * s.width + (u.height - 1 - y)]);
      if (degrees == 180)
        u.value.push_back(s.value[(size_t)(s.height - 1 - y) * s.width + (s.width - 1 - x)]);
      if (degrees == 270) u.value.push_back(s.value[(size_t)(u.width - 1 - x) * s.width + y]);
    }
  return u;
}

std::string line_starting(const std::string& text, const std::string& start) {
  const size_t at = text.find(start);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

struct Point {
  double x, y;
};

// The inner corners of the four corner patches in the upright scan. The
// operator points sit on three of them (which three depends on how the target
// lies), and their marks are truncated after the turn, so they may fall one
// pixel apart from one way of scanning to the next.
std::vector<Point> inner_corners(const GroundTruth& upright_truth) {
  const Point ul{upright_truth.number("corner_ul", 0), upright_truth.number("corner_ul", 1)};
  const Point ur{upright_truth.number("corner_ur", 0), upright_truth.number("corner_ur", 1)};
  const Point ll{upright_truth.number("corner_ll", 0), upright_truth.number("corner_ll", 1)};
  return {ul, ur, ll, {ur.x + ll.x - ul.x, ur.y + ll.y - ul.y}};
}

bool near_any(const std::vector<Point>& points, int x, int y) {
  for (const Point& p : points)
    if (std::fabs(p.x - x) < 2 && std::fabs(p.y - y) < 2) return true;
  return false;
}

TEST(GeometryEndToEnd, EveryWayOfScanningGivesTheSameGeometryAndMarks) {
  // The same pixels in different files: compressed strips are read out of
  // order by the orientation test.
  struct Run {
    int degrees;
    std::vector<std::string> file;
    std::string direction;
    std::string resolution, skew;
  };
  std::vector<Run> runs = {{0, {}, "Horizontal", "", ""},
                           {180, {"--compression", "lzw"}, "Horizontal", "", ""},
                           {90, {"--compression", "packbits"}, "Vertical", "", ""},
                           {270, {"--format", "pgm"}, "Vertical", "", ""}};
  // Each run's marks, upright, in the order of the runs.
  std::vector<GrayImage> marks;
  std::vector<Point> corners;
  for (Run& run : runs) {
    SCOPED_TRACE(run.degrees);
    ScratchDir dir;
    // Off the half-pixel grid, so that no patch edge rounds differently.
    std::vector<std::string> options = {"--skew",     "0.4",      "--offset",
                                        "120.3,95.7", "--rotate", std::to_string(run.degrees)};
    options.insert(options.end(), run.file.begin(), run.file.end());
    const Generated g = generate(dir, options);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    if (run.degrees == 0) corners = inner_corners(g.truth);
    const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "d\nn\n");
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("MTF direction = \t" + run.direction + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Diagnostic output image:  t_box.tif"), std::string::npos);
    run.resolution = line_starting(r.out, "Scanner resolution");
    run.skew = line_starting(r.out, "Target Skew Angle");
    const GrayImage diagnostic = read_tiff(dir.file("t_box.tif"));
    EXPECT_EQ(diagnostic.photometric, PHOTOMETRIC_PALETTE);
    EXPECT_EQ(diagnostic.bits, 8);
    marks.push_back(upright(diagnostic, run.degrees));
    ASSERT_GT(marks.back().width, 0);
  }
  EXPECT_EQ(runs[0].resolution,
            "Scanner resolution (pixels per inch):\tHORZ = 500.000\tVERT = 500.000");
  for (size_t k = 0; k < runs.size(); k++) {
    SCOPED_TRACE(runs[k].degrees);
    EXPECT_EQ(runs[k].resolution, runs[0].resolution);
    EXPECT_EQ(runs[k].skew, runs[0].skew);
    const GrayImage& m = marks[k];
    ASSERT_EQ(m.width, marks[0].width);
    ASSERT_EQ(m.height, marks[0].height);
    size_t differing = 0, areas = 0;
    for (size_t i = 0; i < m.value.size(); i++) {
      const int x = (int)(i % m.width), y = (int)(i / m.width);
      if (near_any(corners, x, y)) continue;
      differing += m.value[i] != marks[0].value[i];
      areas += m.value[i] == 0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(areas, 10000u);  // the measuring areas and the peak marks are drawn
  }
}

TEST(GeometryEndToEnd, TargetReachingOutsideTheScanEndsTheRun) {
  ScratchDir dir;
  // The scan ends 46 pixels short of the target's right edge.
  const Generated g = generate(dir, {"--scan-size", "1550,1200"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "\nn\n");
  EXPECT_EQ(r.status, 255) << r.err;
  const std::string quit =
      "\nQUITTING! Complete Sine Target not imaged or Wrong Orientation.\n"
      "         End of Report for t.tif\n" +
      std::string(80, '*') + "\n\n\n";
  EXPECT_NE(r.out.find("\nUpperRightCol =\t\t1595.6\t   UpperRightRow =\t99.5\n"),
            std::string::npos)
      << r.out;
  ASSERT_GE(r.out.size(), quit.size());
  EXPECT_EQ(r.out.substr(r.out.size() - quit.size()), quit);
  EXPECT_NE(r.report.find(quit), std::string::npos);
}

}  // namespace
