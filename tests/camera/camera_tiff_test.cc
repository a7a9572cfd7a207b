// A decoded camera image read back through libtiff as the gray TIFF it
// stands for, and the core's image opener taking PNG and JPEG files only
// when a companion installs the camera reader.
#include "camera/camera_tiff.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "driver/image_file.h"
#include "image/image_opener.h"
#include "support/camera_files.h"
#include "support/child_run.h"
#include "support/test_images.h"

namespace {

// Each depth goes through the whole way: pixels are packed as the reader leaves them, opened as a
// TIFF, and then tags and rows are read back with plain libtiff calls.
TEST(CameraTiff, RowsTagsAndResolutionReadBackThroughLibtiff) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    CameraImage image;
    image.width = 5;
    image.height = 3;
    image.bits = bits;
    image.ppi_x = 600;
    image.ppi_y = 599.5;
    // Kept apart from the image, which is moved away below, so that there is still something to
    // compare the rows with. The largest values, 4000 * 14 + 7 = 56007 and 17 * 14 = 238, fit
    // their depths.
    std::vector<uint16_t> values;
    for (unsigned i = 0; i < 15; i++)
      values.push_back((uint16_t)(bits == 16 ? 4000 * i + 7 : 17 * i));
    image.pixels.resize(15 * (bits / 8));
    for (unsigned i = 0; i < 15; i++) {
      if (bits == 16)
        memcpy(&image.pixels[2 * i], &values[i], 2);
      else
        image.pixels[i] = (unsigned char)values[i];
    }
    TIFF* tif = open_camera_tiff("photo.png", std::move(image));
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, height = 0;
    // Photometric starts at 9, which is not the expected value, so a tag that was never set cannot
    // pass by luck.
    uint16_t bps = 0, photometric = 9, samples = 0, compression = 0;
    float xres = 0, yres = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 3u);
    EXPECT_EQ(bps, bits);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    EXPECT_FLOAT_EQ(xres, 600);
    EXPECT_FLOAT_EQ(yres, 599.5);
    std::vector<uint16_t> read;
    // One row takes 5 bytes at 8 bits and 10 at 16.
    std::vector<unsigned char> row((size_t)TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < 3; y++) {
      ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1);
      for (unsigned x = 0; x < 5; x++) {
        uint16_t v = row[x];
        // Replaces the single byte taken above with the two bytes of sample x. A wrong byte order
        // in the TIFF would show up here, as 7 would read as 1792.
        if (bits == 16) memcpy(&v, &row[2 * x], 2);
        read.push_back(v);
      }
    }
    EXPECT_EQ(read, values);
    TIFFClose(tif);
  }
}

// Opens `name` through the core in a child, as a companion would with the
// camera reader installed (or as mtf does without), and prints the format.
RunResult open_through_core(const ScratchDir& dir, const std::string& name, bool camera) {
  // A child process keeps the installed opener and the run state away from the other tests, and
  // lets the core end the run on a bad file without ending the test program.
  return run_in_child(dir, [name, camera] {
    reset_run_state();
    // The report stream is opened before the core is called, because an error line goes there as
    // well as to standard output.
    rs.g_mtfout = fopen("MTFOUT.txt", "w");
    set_image_opener(camera ? open_camera_image : nullptr);
    TIFF* tif = nullptr;
    if (!open_image_file(name.c_str(), &tif)) return;
    read_image_format(name.c_str(), tif);
    // "fd" would mean that the core accepted the file without a TIFF handle.
    printf("%s cols=%u rows=%u bps=%d max=%d photo=%d", tif ? "tiff" : "fd", rs.g_scan_cols,
           rs.g_scan_rows, rs.g_bps, rs.g_max_pixel_value, rs.g_photometric);
  });
}

TEST(CameraImageOpener, CompanionsReadPngAndJpegMtfDoesNot) {
  ScratchDir dir;
  CameraPixels px;
  px.cols = 4;
  px.rows = 3;
  px.channels = 3;
  // 4 columns x 3 rows x 3 channels make 36 samples.
  px.samples.assign(36, 1000);
  write_test_png(dir.file("c.png"), px, 16);
  // Refilled with a smaller value because 1000 does not fit the JPEG's 8-bit samples.
  px.samples.assign(36, 100);
  write_test_jpeg(dir.file("c.jpg"), px, 95);
  TestScan scan;
  scan.cols = scan.rows = 2;
  scan.values = {1, 2, 3, 4};
  write_test_tiff(dir.file("s.tif"), scan, 8, 1);
  struct Case {
    const char* name;
    std::string out;
  };
  // max is the largest value of the depth: 65535 for 16 bits and 255 for 8. The TIFF case shows
  // that an installed camera reader still lets the core open its own formats.
  for (const Case& c : {Case{"c.png", "tiff cols=4 rows=3 bps=16 max=65535 photo=1"},
                        Case{"c.jpg", "tiff cols=4 rows=3 bps=8 max=255 photo=1"},
                        Case{"s.tif", "tiff cols=2 rows=2 bps=8 max=255 photo=1"}}) {
    SCOPED_TRACE(c.name);
    const RunResult r = open_through_core(dir, c.name, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // Without the camera reader a PNG is no TIFF or PGM: mtf asks for a raw geometry.
  const RunResult mtf = open_through_core(dir, "c.png", false);
  EXPECT_NE(mtf.err.find("Image file is not in TIFF or PGM format"), std::string::npos) << mtf.err;
}

TEST(CameraImageOpener, AnUnreadableCameraImageEndsTheRunWithOneLine) {
  ScratchDir dir;
  // The length 16 is given because the string holds zero bytes, where a plain C string would end.
  // The bytes are the signature, a chunk length of 13 and the type IHDR, so the file stops just
  // before the header's data.
  dir.write("bad.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
  const RunResult r = open_through_core(dir, "bad.png", true);
  EXPECT_EQ(r.status, 255);
  const std::string line = "ERROR: bad.png: the PNG file is damaged or cut short (Read Error).\n";
  // Comparing the whole output, not a part of it, proves that nothing else is printed and that the
  // report gets the same single line.
  EXPECT_EQ(r.out, line);
  EXPECT_EQ(r.report, line);
}

}  // namespace
