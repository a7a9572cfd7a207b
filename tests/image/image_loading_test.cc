// Loading scans into the upright working image: every file kind, every
// orientation code, polarity, the outer corners, the diagnostic copy and the
// failures that end the program.
#include "image/image_loading.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>

#include "base/image_memory.h"
#include "base/run_state.h"
#include "image/scan_turn.h"
#include "support/program_end.h"
#include "support/run_state_fixture.h"
#include "support/scoped_chdir.h"
#include "support/scratch_dir.h"
#include "support/test_images.h"

namespace {

// Loads small generated scans through read_in_image and compares the working image, its size, the
// corners and the diagnostic copy with values worked out apart from the loader. A case opens a
// scan, which fills tif_ and the run state rs, sets the copy window, loads with a turn code, reads
// the results out of rs and closes the scan. Since rs carries both settings and results, polarity,
// corners and the debug flag are set after opening and before loading. Loads that must end the
// program run in a death test's child process, so the parent still closes its own scan.
class ImageLoading : public RunStateFixture {
 protected:
  // The scan in the given kind, opened with the copy window over all of it;
  // a raw file's pixels after 7 bytes.
  void open_scan(const std::string& kind, const TestScan& scan, int photometric = 1) {
    // The nonzero header length makes a raw reader that ignores the header deliver shifted pixels.
    RunStateFixture::open_scan(kind, scan, photometric, 7);
    set_whole_scan_window();
  }

  // The diagnostic copy is looked up by the bare name photo_box.tif, so the scratch directory has
  // to be the current one. The inherited dir_ is built before this member and destroyed after it.
  ScopedChdir in_dir_{dir_.path()};
};

// The caller must pass exactly cols * rows values, row by row: TestScan::at finds a pixel at y *
// cols + x, and nothing here checks the length.
TestScan scan_of(unsigned cols, unsigned rows, std::vector<uint16_t> values) {
  TestScan s;
  s.cols = cols;
  s.rows = rows;
  s.values = std::move(values);
  return s;
}

TEST_F(ImageLoading, EveryFileKindIsTurnedUprightByEveryCode) {
  // File rows 1 2 3 / 4 5 6; the expected working images are written out by hand.
  struct Case {
    short code;
    unsigned width, height;
    std::vector<uint16_t> want;
  };
  // Code 3 keeps the file's order and code 1 is a half turn, so the list is reversed. Code 2
  // starts with the last file column read from top to bottom, 3 then 6.
  const Case cases[] = {
      {3, 3, 2, {1, 2, 3, 4, 5, 6}},
      {1, 3, 2, {6, 5, 4, 3, 2, 1}},
      {0, 2, 3, {4, 1, 5, 2, 6, 3}},  // first row: file column 0 from bottom to top
      {2, 2, 3, {3, 6, 2, 5, 1, 4}},
  };
  for (const std::string kind : {"tiff8", "tiff16", "pgm", "raw"}) {
    // Scaling by 1000 gives 16-bit samples from 1000 to 6000, which do not fit in one byte, so a
    // loader that dropped half of a sample would fail here.
    const uint16_t scale = kind == "tiff16" ? 1000 : 1;
    TestScan scan = scan_of(3, 2, {1, 2, 3, 4, 5, 6});
    for (auto& v : scan.values) v = (uint16_t)(v * scale);
    for (const Case& c : cases) {
      SCOPED_TRACE(kind + " code " + std::to_string(c.code));
      open_scan(kind, scan);
      read_in_image(tif_, c.code, "scan");
      // The size needs its own check: for code 3 the flat list 1 to 6 would look the same as 3 x 2
      // or as 2 x 3.
      EXPECT_EQ(rs.g_total_image_width, c.width);
      EXPECT_EQ(rs.g_total_image_height, c.height);
      std::vector<uint16_t> want = c.want;
      for (auto& v : want) v = (uint16_t)(v * scale);
      EXPECT_EQ(working_image_values(), want);
      close_scan();
    }
  }
}

TEST_F(ImageLoading, ValuesAreInvertedWhenExactlyOneOfMinIsWhiteAndOptionFHolds) {
  struct Case {
    const char* kind;
    int photometric;
    bool option_f;
    bool inverted;
  };
  // The last column is (photometric == 0) != option_f. With photometric 0 and the option set, the
  // two inversions cancel and the values stay as stored.
  const Case cases[] = {
      {"tiff8", 0, true, false},  {"tiff8", 1, true, true}, {"tiff8", 0, false, true},
      {"tiff8", 1, false, false}, {"pgm", 1, false, false}, {"raw", 1, true, true},
      {"tiff16", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " photometric " + std::to_string(c.photometric) +
                 (c.option_f ? " with f" : " without f"));
    const bool wide = std::string(c.kind) == "tiff16";
    const uint16_t max = wide ? 65535 : 255;
    // Both ends of the range and their neighbourhood are covered. Inverted at 8 bits, 0, 7, 254,
    // 255 become 255, 248, 1, 0; at 16 bits, 7 becomes 65528.
    const std::vector<uint16_t> values = {0, 7, (uint16_t)(max - 1), max};
    open_scan(c.kind, scan_of(4, 1, values), c.photometric);
    rs.g_reversepolarity = c.option_f;
    read_in_image(tif_, 3, "scan");
    std::vector<uint16_t> want = values;
    if (c.inverted)
      for (auto& v : want) v = (uint16_t)(max - v);
    EXPECT_EQ(working_image_values(), want);
    close_scan();
  }
}

TEST_F(ImageLoading, RowsOfCompressedTiffsCanBeReadInAnyOrder) {
  // 11 rows in strips of 4: jumps forward and back, within a strip and across.
  TestScan scan;
  scan.cols = 5, scan.rows = 11;
  // With x below 5, 10 * y + x is different for each pixel, so a wrong row or column shows. The
  // largest value, 104, fits in 8 bits.
  for (unsigned y = 0; y < 11; y++)
    for (unsigned x = 0; x < 5; x++) scan.values.push_back((uint16_t)(10 * y + x));
  // A compressed strip is decoded from its start, so stepping back to an earlier row means
  // decoding that strip again; uncompressed rows serve as the plain case.
  const int codecs[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE,
                        COMPRESSION_PACKBITS};
  for (int bits : {8, 16}) {
    for (int codec : codecs) {
      SCOPED_TRACE(std::to_string(bits) + " bits, compression " + std::to_string(codec));
      const std::string path = dir_.file("rows.tif");
      write_test_tiff(path, scan, bits, 1, codec);
      tif_ = open_test_tiff(path);
      std::vector<unsigned char> buf((size_t)TIFFScanlineSize(tif_));
      // The strips hold rows 0-3, 4-7 and 8-10. Going from 5 to 2 steps back a strip, 2 to 3 goes
      // on within one, 3 to 9 skips a strip, 7 to 7 repeats a row, and 7 to 6 to 4 goes backward
      // inside a strip.
      for (short row : {5, 2, 3, 9, 0, 10, 7, 7, 6, 4}) {
        read_scan_line(tif_, buf.data(), row);
        for (unsigned x = 0; x < 5; x++) {
          const unsigned got = bits == 8 ? buf[x] : ((const uint16_t*)buf.data())[x];
          EXPECT_EQ(got, 10u * row + x) << "row " << row;
        }
      }
      close_scan();
    }
  }
}

// Sets MTF_THREADS for the life of the object.
class DecodingThreads {
 public:
  // The destructor removes the variable instead of restoring an earlier value, so objects of this
  // class must not be nested.
  explicit DecodingThreads(const char* count) { setenv("MTF_THREADS", count, 1); }
  ~DecodingThreads() { unsetenv("MTF_THREADS"); }
};

TEST_F(ImageLoading, ScansOfManyStripsLoadAlikeOnOneAndSeveralThreads) {
  // 150 rows in strips of 4 or 10: several groups of strips (those of a
  // turned scan rounded to whole squares of rows), the last one short.
  // Each pixel must land where the turn of its scan position says.
  TestScan scan;
  // Width 37 is not a multiple of 8 or 16, which leaves a ragged edge for turns done in squares.
  // Strips of 4 rows leave a last strip of 2; strips of 10 divide 150 evenly.
  scan.cols = 37, scan.rows = 150;
  // The remainder by 251 keeps values within 8 bits, so one scan serves both sample sizes.
  // Horizontal neighbours differ by 13 and vertical ones by 7, modulo 251, so a shift by one pixel
  // is noticed.
  for (unsigned y = 0; y < scan.rows; y++)
    for (unsigned x = 0; x < scan.cols; x++)
      scan.values.push_back((uint16_t)((7 * y + 13 * x) % 251));
  for (const uint32_t strip_rows : {4u, 10u}) {
    for (const int codec : {COMPRESSION_NONE, COMPRESSION_LZW}) {
      for (const int bits : {8, 16}) {
        for (const int photometric : {0, 1}) {
          const std::string path = dir_.file("many.tif");
          TiffSpec spec;
          spec.bits = (uint16_t)bits;
          spec.photometric = (uint16_t)photometric;
          spec.compression = (uint16_t)codec;
          spec.rows_per_strip = strip_rows;
          ASSERT_TRUE(write_tiff(path, scan, spec));
          for (const char* threads : {"1", "3"}) {
            for (short code = 0; code < 4; code++) {
              SCOPED_TRACE("strips of " + std::to_string(strip_rows) + " rows, compression " +
                           std::to_string(codec) + ", " + std::to_string(bits) +
                           " bits, photometric " + std::to_string(photometric) + ", " + threads +
                           " threads, code " + std::to_string(code));
              // The variable must be set before the load and lasts until the end of this
              // iteration, so the next thread count starts afresh.
              DecodingThreads use(threads);
              tif_ = open_test_tiff(path);
              set_whole_scan_window();
              read_in_image(tif_, code, "scan");
              const unsigned max = bits == 8 ? 255 : 65535;
              const unsigned width = rs.g_total_image_width;
              std::vector<uint16_t> want(scan.values.size());
              for (unsigned y = 0; y < scan.rows; y++) {
                for (unsigned x = 0; x < scan.cols; x++) {
                  long col, row;
                  // The turn takes the last column and row, 36 and 149, not the counts.
                  turn_scan_point<long>(code, x, y, scan.cols - 1, scan.rows - 1, &col, &row);
                  const unsigned v = scan.at(x, y);
                  // For code 0, scan point (3, 10) goes to column 149 - 10 = 139 and row 3, in an
                  // image 150 wide: index 3 * 150 + 139 = 589. Its value is 70 + 39 = 109, or 146
                  // at 8 bits when the minimum is white.
                  want[(size_t)row * width + col] = (uint16_t)(photometric == 0 ? max - v : v);
                }
              }
              EXPECT_EQ(working_image_values(), want);
              close_scan();
            }
          }
        }
      }
    }
  }
}

TEST_F(ImageLoading, OuterCornersFollowTheTurnAndAreRenamedByTheirNewPlace) {
  // Scan 101 x 51: C = 100, R = 50. Expected corners worked out by hand.
  struct Corners {
    float ulx, uly, urx, ury, llx, lly, lrx, lry;
  };
  struct Case {
    short code;
    Corners want;
  };
  // For code 0 a point (x, y) goes to (50 - y, x). The file's lower left (11, 45) lands on (5, 11)
  // and becomes the upper left, while its upper left (10, 5) lands on (45, 10) and becomes the
  // upper right.
  const Case cases[] = {
      {3, {10, 5, 90, 6, 11, 45, 91, 46}},
      {0, {5, 11, 45, 10, 4, 91, 44, 90}},
      {1, {9, 4, 89, 5, 10, 44, 90, 45}},
      {2, {6, 10, 46, 9, 5, 90, 45, 89}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    open_scan("raw", scan_of(101, 51, std::vector<uint16_t>(101 * 51, 9)));
    // The load overwrites these fields with the turned corners, so they are set again for each
    // case. Their slight irregularity shows which file corner ended up under which name.
    rs.g_test_pattern_xul = 10, rs.g_test_pattern_yul = 5;
    rs.g_test_pattern_xur = 90, rs.g_test_pattern_yur = 6;
    rs.g_test_pattern_xll = 11, rs.g_test_pattern_yll = 45;
    rs.g_test_pattern_xlr = 91, rs.g_test_pattern_ylr = 46;
    read_in_image(nullptr, c.code, "scan");
    const Corners got = {rs.g_test_pattern_xul, rs.g_test_pattern_yul, rs.g_test_pattern_xur,
                         rs.g_test_pattern_yur, rs.g_test_pattern_xll, rs.g_test_pattern_yll,
                         rs.g_test_pattern_xlr, rs.g_test_pattern_ylr};
    // Exact comparison of floats works here because the expected coordinates are small whole
    // numbers, which float holds exactly.
    EXPECT_EQ(got.ulx, c.want.ulx);
    EXPECT_EQ(got.uly, c.want.uly);
    EXPECT_EQ(got.urx, c.want.urx);
    EXPECT_EQ(got.ury, c.want.ury);
    EXPECT_EQ(got.llx, c.want.llx);
    EXPECT_EQ(got.lly, c.want.lly);
    EXPECT_EQ(got.lrx, c.want.lrx);
    EXPECT_EQ(got.lry, c.want.lry);
    close_scan();
  }
}

TEST_F(ImageLoading, DiagnosticCopyKeepsMarkValuesFree) {
  struct Case {
    const char* kind;
    std::vector<uint16_t> values, want;
  };
  // The copy has no 0, 254 or 255: 0 becomes 1, 254 becomes 252 and 255 becomes 253. A 16-bit
  // sample is first cut to its high byte, so 300 gives 1 and 65535 gives 255, then 253.
  const Case cases[] = {
      {"tiff8", {0, 1, 100, 253, 254, 255}, {1, 1, 100, 253, 252, 253}},
      {"tiff16", {0, 300, 65535, 254 << 8, 100 << 8}, {1, 1, 253, 252, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    open_scan(c.kind, scan_of((unsigned)c.values.size(), 1, c.values));
    rs.g_debug = 1;
    read_in_image(tif_, 3, "/some/dir/photo.scan.tif");
    EXPECT_STREQ(rs.g_debug_file_name, "photo_box.tif");
    EXPECT_EQ(access("photo_box.tif", F_OK), 0);
    std::vector<uint16_t> got(rs.g_image_array_modified,
                              rs.g_image_array_modified + c.values.size());
    EXPECT_EQ(got, c.want);
    close_scan();
  }
}

TEST(DiagnosticImageName, BaseNameCutAtFirstDotAndEightCharacters) {
  struct Case {
    const char* image;
    const char* want;
  };
  // The folder goes first, so the dot in dir.v2 does not cut the name. Then scanner_test is cut to
  // scanner_, and the suffix _box.tif brings the second underscore. A name starting with a dot
  // leaves only the suffix.
  const Case cases[] = {
      {"/data/scans/scanner_test.tif", "scanner__box.tif"},
      {"a.b.c.tif", "a_box.tif"},
      {".tif", "_box.tif"},
      {"dir.v2/scan", "scan_box.tif"},
      {"short.tif", "short_box.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    char name[80];
    diagnostic_image_name(c.image, name, sizeof name);
    EXPECT_STREQ(name, c.want);
  }
}

TEST_F(ImageLoading, RawRowReaderRefusesWhatItCannotDeliver) {
  open_scan("raw", scan_of(3, 2, {1, 2, 3, 4, 5, 6}));
  unsigned char buf[8] = {0};
  // Success is 0. With a header of 7 bytes and rows of 3, row 1 starts at byte 10 and holds 4 5 6.
  EXPECT_EQ(raw_readscanline(buf, 1), 0);
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[2], 6);
  EXPECT_EQ(raw_readscanline(buf, 2), -1);  // past the last row
  EXPECT_EQ(raw_readscanline(buf, -1), -1);
  // Now row 2 is within the stated rows, so its refusal must come from the file: the row would
  // start at byte 13, which is where the file ends.
  rs.g_scan_rows = 3;  // the file holds only two rows
  EXPECT_EQ(raw_readscanline(buf, 2), -1);
  // Row 0 would need 6 bytes at this size, and the file has them after the header, so the refusal
  // is about the sample size and not about missing data.
  rs.g_bytes_per_pixel = 2;
  EXPECT_EQ(raw_readscanline(buf, 0), -1);
}

using ImageLoadingDeathTest = ImageLoading;

TEST_F(ImageLoadingDeathTest, RawFileShorterThanItsRowsFailsAtTheFirstMissingRow) {
  // The file holds two rows of three pixels and no header.
  struct Case {
    const char* what;
    unsigned rows, header;
    short code;
    const char* message;
  };
  // The file is 6 bytes long. A header of 100 puts even row 0 past the end; with no header, rows 0
  // and 1 are there and row 2 would start at byte 6. The second case also takes a quarter turn,
  // which must still name the file row.
  const Case cases[] = {
      {"header past the end", 2, 100, 3, "\nBad data read on imageline 0\n\n"},
      {"a third row stated", 3, 0, 0, "\nBad data read on imageline 2\n\n"},
  };
  write_test_raw(dir_.file("scan.raw"), scan_of(3, 2, {1, 2, 3, 4, 5, 6}), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_test_raw(dir_.file("scan.raw"), 3, c.rows, c.header);
    set_whole_scan_window();
    EXPECT_EXIT(exit_at_program_end([&] { read_in_image(nullptr, c.code, "scan.raw"); }),
                ::testing::ExitedWithCode(255), c.message);
    close_scan();
  }
}

TEST_F(ImageLoadingDeathTest, TiffStripShorterThanItsRowsFailsAtItsFirstMissingRow) {
  // 60 rows of 10 pixels in strips of 4; strip 9 (rows 36 to 39) holds one
  // and a half rows, so row 37 is the first that cannot be read.
  const std::string path = dir_.file("short.tif");
  TIFF* out = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 10u);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, 60u);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 4);
  std::vector<unsigned char> strip(40, 9);
  // Raw writing stores the bytes as given, so strip 9 really gets 15 bytes: row 36 whole and 5
  // pixels of row 37. The return value is the number of bytes written.
  for (uint32_t s = 0; s < 15; s++)
    ASSERT_EQ(TIFFWriteRawStrip(out, s, strip.data(), s == 9 ? 15 : 40), s == 9 ? 15 : 40);
  TIFFClose(out);
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    DecodingThreads use(threads);
    // The upright load and the quarter turn must name the same file row, with one thread as with
    // three.
    for (short code : {3, 0}) {
      tif_ = open_test_tiff(path);
      set_whole_scan_window();
      EXPECT_EXIT(exit_at_program_end([&] { read_in_image(tif_, code, "short.tif"); }),
                  ::testing::ExitedWithCode(255), "\nBad data read on imageline 37\n\n");
      close_scan();
    }
  }
}

// Codes 0 to 3 are the known turns, so 4 is the first value beyond them.
TEST_F(ImageLoadingDeathTest, UnknownRotationEndsTheProgram) {
  open_scan("raw", scan_of(3, 2, {1, 2, 3, 4, 5, 6}));
  EXPECT_EXIT(exit_at_program_end([&] { read_in_image(nullptr, 4, "scan.raw"); }),
              ::testing::ExitedWithCode(255), "\nUnknown rotation!!\n\n");
}

}  // namespace
