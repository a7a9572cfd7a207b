// Reading the stored image whole: every file kind and sample size gives the
// same gray values, lighter larger; every failure is one line naming the file.
#include "image/stored_image.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>

#include "support/scratch_dir.h"
#include "support/test_images.h"

namespace {

TestScan ramp(unsigned cols, unsigned rows, unsigned scale) {
  TestScan s;
  s.cols = cols;
  s.rows = rows;
  for (unsigned y = 0; y < rows; ++y)
    for (unsigned x = 0; x < cols; ++x) s.values.push_back((uint16_t)((x * 7 + y * 3) * scale));
  return s;
}

void expect_same(const StoredImage& img, const TestScan& want, unsigned top, bool turned) {
  ASSERT_EQ(img.cols, want.cols);
  ASSERT_EQ(img.rows, want.rows);
  for (unsigned y = 0; y < want.rows; ++y)
    for (unsigned x = 0; x < want.cols; ++x)
      ASSERT_EQ(img.at(x, y), turned ? top - want.at(x, y) : want.at(x, y)) << x << "," << y;
}

TEST(StoredImage, EveryKindReadsTheSameGrays) {
  ScratchDir dir;
  const TestScan s8 = ramp(9, 5, 1), s16 = ramp(9, 5, 1000);
  struct Case {
    const char* name;
    int bits, photometric, compression;
  };
  for (const Case& c : {Case{"a.tif", 8, 1, COMPRESSION_NONE}, Case{"b.tif", 16, 1, COMPRESSION_LZW},
                        Case{"c.tif", 8, 0, COMPRESSION_ADOBE_DEFLATE},
                        Case{"d.tif", 16, 0, COMPRESSION_PACKBITS}}) {
    SCOPED_TRACE(c.name);
    const TestScan& s = c.bits == 8 ? s8 : s16;
    write_test_tiff(dir.file(c.name), s, c.bits, c.photometric, c.compression);
    StoredImage img;
    std::string error;
    ASSERT_TRUE(read_stored_image(dir.file(c.name), nullptr, &img, &error)) << error;
    EXPECT_EQ(img.bits, c.bits);
    EXPECT_EQ(img.min_is_white(), c.photometric == 0);
    expect_same(img, s, (1u << c.bits) - 1, c.photometric == 0);
  }
  write_test_pgm(dir.file("e.pgm"), s8);
  write_test_raw(dir.file("f.raw"), s8, 17);
  StoredImage img;
  std::string error;
  ASSERT_TRUE(read_stored_image(dir.file("e.pgm"), nullptr, &img, &error)) << error;
  expect_same(img, s8, 255, false);
  const RawGeometry raw{9, 5, 17};
  ASSERT_TRUE(read_stored_image(dir.file("f.raw"), &raw, &img, &error)) << error;
  expect_same(img, s8, 255, false);
}

TEST(StoredImage, SixteenBitPgmIsMostSignificantByteFirst) {
  ScratchDir dir;
  dir.write("a.pgm", std::string("P5\n2 1\n65535\n") + std::string("\x01\x02\xff\x00", 4));
  StoredImage img;
  std::string error;
  ASSERT_TRUE(read_stored_image(dir.file("a.pgm"), nullptr, &img, &error)) << error;
  EXPECT_EQ(img.bits, 16);
  EXPECT_EQ(img.at(0, 0), 0x0102);
  EXPECT_EQ(img.at(1, 0), 0xff00);
}

TEST(StoredImage, FailuresNameTheFileInOneLine) {
  ScratchDir dir;
  dir.write("text.tif", "no image here\n");
  dir.write("short.pgm", "P5\n4 4\n255\nabc");
  write_test_tiff(dir.file("rgb.tif"), ramp(4, 4, 1), 8, 2);
  const RawGeometry too_big{100, 100, 0};
  struct Case {
    std::string file;
    const RawGeometry* raw;
    const char* why;
  };
  for (const Case& c : {Case{"missing.tif", nullptr, "No such file"}, Case{".", nullptr, "folder"},
                        Case{"text.tif", nullptr, "neither TIFF nor PGM"},
                        Case{"short.pgm", nullptr, "shorter"},
                        Case{"rgb.tif", nullptr, "not a gray image"},
                        Case{"text.tif", &too_big, "shorter"}}) {
    SCOPED_TRACE(c.file);
    StoredImage img;
    std::string error;
    EXPECT_FALSE(read_stored_image(dir.file(c.file), c.raw, &img, &error));
    EXPECT_EQ(error.find(dir.file(c.file)), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
