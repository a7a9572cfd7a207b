// Generated targets saved as PNG and JPEG files (from the TIFF's own pixel
// values) and measured through the core with the camera reader installed:
// a PNG holds the very same values, so its peak MTF equals the TIFF's; a
// JPEG at quality 95 stays within 0.02 of it up to half the Nyquist
// frequency.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "camera/camera_tiff.h"
#include "driver/image_file.h"
#include "driver/run_loop.h"
#include "image/image_opener.h"
#include "support/camera_files.h"
#include "support/generated_run.h"

namespace {

// Peak MTF of every sine patch of the generated target `g`, measured from
// `image` (any file the camera reader or the core takes) with the ground
// truth's corner points and the automatic tone curve.
std::vector<double> peak_mtf(const ScratchDir& dir, const Generated& g, const std::string& image) {
  GeneratedRun run = open_generated_run(dir, g);
  if (!run.tif) return {};
  TIFFClose(run.tif);
  set_image_opener(open_camera_image);
  TIFF* tif = nullptr;
  EXPECT_TRUE(open_image_file(image.c_str(), &tif));
  read_image_format(image.c_str(), tif);
  run_stages(tif, run.white, run.black, run.lowfreq);
  std::vector<double> peaks;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++)
    if (rs.g_test_pattern[i].kind == 0) peaks.push_back(rs.g_test_pattern[i].peak_mtf);
  TIFFClose(tif);
  release_generated_run();
  set_image_opener(nullptr);
  return peaks;
}

TEST(CameraImageMtf, PngGivesTheTiffsPeakValuesAndJpeg95StaysClose) {
  struct Target {
    const char* ppi;
    const char* bits;
  };
  for (const Target& t : {Target{"500", "8"}, Target{"500", "16"}}) {
    SCOPED_TRACE(std::string(t.ppi) + " ppi, " + t.bits + " bits");
    ScratchDir dir;
    const Generated g = generate(dir, {"--ppi", t.ppi, "--bits", t.bits, "--skew", "1"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const GrayImage tiff = read_tiff(g.image_path);
    ASSERT_GT(tiff.width, 0);
    const std::vector<double> want = peak_mtf(dir, g, g.image_path);
    ASSERT_FALSE(want.empty());
    for (int channels : {1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "PNG of " << channels << " channels");
      write_test_png(
          dir.file("t.png"),
          gray_as_camera_pixels(tiff.value, tiff.width, tiff.height, tiff.bits, channels),
          tiff.bits);
      EXPECT_EQ(peak_mtf(dir, g, dir.file("t.png")), want);
    }
    if (tiff.bits != 8) continue;
    const double half_nyquist = atof(t.ppi) / 50.8 / 2;
    for (int channels : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "JPEG of " << channels << " channels");
      write_test_jpeg(
          dir.file("t.jpg"),
          gray_as_camera_pixels(tiff.value, tiff.width, tiff.height, tiff.bits, channels), 95);
      const std::vector<double> jpeg = peak_mtf(dir, g, dir.file("t.jpg"));
      ASSERT_EQ(jpeg.size(), want.size());
      for (size_t i = 0; i < want.size(); i++) {
        const double f = atof(g.truth.patches[i][1].c_str());
        if (f <= half_nyquist) {
          EXPECT_NEAR(jpeg[i], want[i], 0.02) << f << " cy/mm";
        }
      }
    }
  }
}

}  // namespace
