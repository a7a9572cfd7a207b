// Reading the stored image whole: every file kind and sample size gives the
// same gray values, lighter larger, whether the file is mapped or decoded;
// every failure is one line naming the file.
#include "image/stored_image.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/test_images.h"

namespace {

// Stores generated scans as TIFF, PGM or raw files, reads them back with read_stored_image and
// compares the samples with the scan they came from. Samples of a minimum-is-white file are
// expected flipped, so that larger is lighter for either polarity. The tests also pin down when an
// image is mapped from the file and when it is decoded, which depends on compression, byte order
// and strip offsets. Failed reads must return false and give a one-line message beginning with the
// path. Each test has its own scratch directory, so no file passes from one to another.
TestScan ramp(unsigned cols, unsigned rows, unsigned scale) {
  TestScan s;
  s.cols = cols;
  s.rows = rows;
  // The cast wraps at 65536: the last pixel of ramp(9, 5, 1000) is 68 * 1000 = 68000 and is kept
  // as 2464. Tests compare against the kept value, so the wrap does no harm.
  for (unsigned y = 0; y < rows; ++y)
    for (unsigned x = 0; x < cols; ++x) s.values.push_back((uint16_t)((x * 7 + y * 3) * scale));
  return s;
}

// The size is asserted first so that the loops stay inside the image. A failed ASSERT leaves only
// this helper, and the calling test goes on. top is the largest sample value, 255 or 65535, from
// which flipped samples are subtracted.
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
    // Of these four files only the uncompressed one can be used in place; the others have to be
    // decoded into memory.
    EXPECT_EQ(img.mapped(), c.compression == COMPRESSION_NONE);
    expect_same(img, s, (1u << c.bits) - 1, c.photometric == 0);
  }
  write_test_pgm(dir.file("e.pgm"), s8);
  write_test_raw(dir.file("f.raw"), s8, 17);
  // One image object takes the PGM and then the raw file, so the second read must fully replace
  // the first.
  StoredImage img;
  std::string error;
  ASSERT_TRUE(read_stored_image(dir.file("e.pgm"), nullptr, &img, &error)) << error;
  EXPECT_TRUE(img.mapped());
  expect_same(img, s8, 255, false);
  // A raw file does not state its own size, so these numbers must match the 9 x 5 scan and the 17
  // filler bytes written above.
  const RawGeometry raw{9, 5, 17};
  ASSERT_TRUE(read_stored_image(dir.file("f.raw"), &raw, &img, &error)) << error;
  EXPECT_TRUE(img.mapped());
  expect_same(img, s8, 255, false);
}

// How a test TIFF lays out its uncompressed strips.
struct Layout {
  const char* name;
  int bits;
  bool min_is_white;
  bool big_endian;
  unsigned rows_per_strip;
  bool reversed;    // strips stored last first
  unsigned gap;     // bytes between strips
  // Parity matters for 16-bit samples, which can be used in place only from an even offset.
  bool odd;         // every strip on an odd offset, else on even ones
  size_t cut = 0;   // bytes cut off the end
};

// Overwrites bytes that must already exist in the string. For 0x0102 in two bytes, big-endian
// shifts by 8 and then 0, giving 01 02; little-endian gives 02 01.
void put(std::string* out, size_t at, uint32_t value, int bytes, bool big_endian) {
  for (int i = 0; i < bytes; ++i)
    (*out)[at + i] = (char)(value >> 8 * (big_endian ? bytes - 1 - i : i));
}

// The scan as a TIFF written byte by byte: header, one directory, the strip
// tables, then the strips as the layout places them.
std::string tiff_bytes(const TestScan& scan, const Layout& l) {
  // Rounds up, so 11 rows in strips of 3 make 4 strips, the last with 2 rows.
  const unsigned strips = (scan.rows + l.rows_per_strip - 1) / l.rows_per_strip;
  const size_t sample = l.bits / 8, row_bytes = scan.cols * sample;
  // Must equal the number of entry() calls below, since it is both written as the directory's
  // count and used to place the tables. The calls go in ascending tag order, as TIFF requires.
  const int entries = 9;
  // Header 8, entry count 2, entries 108 and next-directory offset 4 put the tables at byte 122.
  // Each strip takes 4 bytes for its offset and 4 for its length, so with 4 strips the pixels
  // start at 154.
  const size_t tables = 8 + 2 + entries * 12 + 4, data = tables + 8 * strips;
  // The zero fill also supplies the next-directory offset, where zero means that no further
  // directory follows.
  std::string out(data, '\0');
  out[0] = out[1] = l.big_endian ? 'M' : 'I';
  put(&out, 2, 42, 2, l.big_endian);
  put(&out, 4, 8, 4, l.big_endian);
  put(&out, 8, entries, 2, l.big_endian);
  size_t at = 10;
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    put(&out, at, tag, 2, l.big_endian);
    put(&out, at + 2, type, 2, l.big_endian);
    put(&out, at + 4, count, 4, l.big_endian);
    // A single short sits in the first two bytes of the value field.
    put(&out, at + 8, value, type == 3 && count == 1 ? 2 : 4, l.big_endian);
    at += 12;
  };
  // A single offset or length fits in the entry's value field and must stand there itself; with
  // more strips the field holds the position of the table instead.
  const bool one = strips == 1;
  std::vector<uint32_t> offsets(strips), counts(strips);
  std::string pixels;
  for (unsigned k = 0; k < strips; ++k) {
    // k counts the places in the file and s is the strip stored there, so offsets and counts are
    // filled by strip number even when the strips lie last first.
    const unsigned s = l.reversed ? strips - 1 - k : k;
    const unsigned first = s * l.rows_per_strip, rows = std::min(l.rows_per_strip, scan.rows - first);
    size_t pad = k == 0 ? 0 : l.gap;
    // One more byte corrects the parity. The data start is always even, so an odd layout shifts
    // even the first strip: with 3 strips it moves from byte 146 to 147.
    if ((data + pixels.size() + pad) % 2 != (l.odd ? 1u : 0u)) ++pad;
    pixels.append(pad, '\x55');
    offsets[s] = (uint32_t)(data + pixels.size());
    counts[s] = (uint32_t)(rows * row_bytes);
    for (unsigned r = first; r < first + rows; ++r)
      for (unsigned x = 0; x < scan.cols; ++x) {
        const unsigned v = scan.at(x, r);
        for (size_t b = 0; b < sample; ++b)
          pixels += (char)(v >> 8 * (l.big_endian ? sample - 1 - b : b));
      }
  }
  entry(256, 4, 1, scan.cols);
  entry(257, 4, 1, scan.rows);
  entry(258, 3, 1, (uint32_t)l.bits);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, l.min_is_white ? 0 : 1);
  entry(273, 4, strips, one ? offsets[0] : (uint32_t)tables);
  entry(277, 3, 1, 1);
  entry(278, 4, 1, l.rows_per_strip);
  entry(279, 4, strips, one ? counts[0] : (uint32_t)(tables + 4 * strips));
  for (unsigned s = 0; s < strips; ++s) {
    put(&out, tables + 4 * s, offsets[s], 4, l.big_endian);
    put(&out, tables + 4 * (strips + s), counts[s], 4, l.big_endian);
  }
  out += pixels;
  // The cut comes after the tables are written, so they still describe whole strips that the file
  // no longer holds.
  out.resize(out.size() - l.cut);
  return out;
}

// Stores a 1 in two bytes and looks at the first in memory: it is 0 when the high byte comes
// first.
bool machine_big_endian() {
  const uint16_t one = 1;
  unsigned char first;
  memcpy(&first, &one, 1);
  return first == 0;
}

TEST(StoredImage, StripsAreMappedWhereTheyLieAndDecodedOtherwiseAlike) {
  ScratchDir dir;
  const TestScan s8 = ramp(13, 11, 1), s16 = ramp(13, 11, 997);
  const bool be = machine_big_endian();
  // 16-bit layouts use the machine's own byte order except the last, which reverses it to force
  // decoding. For 8-bit samples the order touches only the header and tables.
  const Layout layouts[] = {
      {"one strip", 8, false, false, 11, false, 0, false},
      {"strips of 3 rows", 16, false, be, 3, false, 0, false},
      {"min-is-white", 16, true, be, 4, false, 0, false},
      {"min-is-white 8-bit", 8, true, true, 2, false, 0, false},
      {"strips last first, apart", 16, false, be, 2, true, 6, false},
      {"8-bit strips on odd offsets", 8, false, false, 5, true, 3, true},
      {"16-bit strips on odd offsets", 16, false, be, 5, false, 0, true},
      {"other byte order", 16, true, !be, 3, true, 4, false},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const TestScan& s = l.bits == 8 ? s8 : s16;
    dir.write("a.tif", tiff_bytes(s, l));
    StoredImage img;
    std::string error;
    ASSERT_TRUE(read_stored_image(dir.file("a.tif"), nullptr, &img, &error)) << error;
    EXPECT_EQ(img.bits, l.bits);
    // Single bytes need neither alignment nor swapping, so 8-bit strips are mapped at any offset.
    // 16-bit strips also need native order and even offsets. Polarity, gaps and strip order do not
    // prevent mapping.
    const bool ready = l.bits == 8 || (l.big_endian == be && !l.odd);
    EXPECT_EQ(img.mapped(), ready);
    expect_same(img, s, (1u << l.bits) - 1, l.min_is_white);
    // The decoder on the same samples, compressed.
    write_test_tiff(dir.file("b.tif"), s, l.bits, l.min_is_white ? 0 : 1, COMPRESSION_LZW);
    // The compressed copy takes the decoding path for the same samples, so a difference between
    // the two ways of reading shows up pixel by pixel.
    StoredImage decoded;
    ASSERT_TRUE(read_stored_image(dir.file("b.tif"), nullptr, &decoded, &error)) << error;
    EXPECT_FALSE(decoded.mapped());
    for (unsigned y = 0; y < s.rows; ++y)
      for (unsigned x = 0; x < s.cols; ++x) ASSERT_EQ(img.at(x, y), decoded.at(x, y)) << x << "," << y;
  }
}

TEST(StoredImage, StripsBeyondTheFileEndAreOneLineNamingIt) {
  ScratchDir dir;
  const TestScan s = ramp(13, 11, 997);
  // The first cut takes 5 of the last strip's 78 bytes. In the second, strip 0 lies last with 52
  // bytes, so cutting 60 removes it entirely along with the end of strip 1.
  for (const Layout& l : {Layout{"last strip cut", 16, false, machine_big_endian(), 4, false, 0, false, 5},
                          Layout{"first strip cut", 8, false, false, 4, true, 0, false, 60}}) {
    SCOPED_TRACE(l.name);
    dir.write("cut.tif", tiff_bytes(l.bits == 8 ? ramp(13, 11, 1) : s, l));
    StoredImage img;
    std::string error;
    EXPECT_FALSE(read_stored_image(dir.file("cut.tif"), nullptr, &img, &error));
    EXPECT_EQ(error.find(dir.file("cut.tif") + ": "), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A mapped file cut short while the image lives: reading every sample
// finds zeros where the lost bytes were instead of ending with SIGBUS, and
// the image tells the first row the file no longer holds. Each case cuts
// mid-row, at a page's edge or to nothing.
TEST(StoredImage, MappedFileCutShortReadsOnAndSaysWhere) {
  ScratchDir dir;
  const TestScan s = ramp(700, 300, 1);
  // This first write only serves to learn the header length, from which the cuts below are
  // computed.
  const unsigned header = write_test_pgm(dir.file("a.pgm"), s);
  const long page = sysconf(_SC_PAGESIZE);
  struct Cut {
    const char* name;
    off_t size;
    unsigned first_row;
  };
  // The first cut keeps rows 0 to 99 and half of row 100, so row 100 is the first one missing. At
  // the page cut the integer division gives the row in which the file now ends.
  for (const Cut& c : {Cut{"mid-row", (off_t)header + 100 * 700 + 350, 100},
                       Cut{"at a page", (off_t)page * 20, (unsigned)((page * 20 - header) / 700)},
                       Cut{"to nothing", 0, 0}}) {
    SCOPED_TRACE(c.name);
    // The previous case truncated this file, so it is written anew before each mapping.
    write_test_pgm(dir.file("a.pgm"), s);
    StoredImage img;
    std::string error;
    ASSERT_TRUE(read_stored_image(dir.file("a.pgm"), nullptr, &img, &error)) << error;
    ASSERT_TRUE(img.mapped());
    // Checked before the cut as well, so that the later false can only come from the truncation.
    EXPECT_TRUE(img.whole(&error));
    ASSERT_EQ(truncate(dir.file("a.pgm").c_str(), c.size), 0);
    uint64_t sum = 0;
    // Visits each sample, so the pages beyond the new end are really touched while the mapping is
    // live.
    for (unsigned y = 0; y < img.rows; ++y)
      for (unsigned x = 0; x < img.cols; ++x) sum += img.at(x, y);
    EXPECT_EQ(img.at(699, 299), 0) << sum;
    EXPECT_FALSE(img.whole(&error));
    EXPECT_EQ(error, "Bad data read on imageline " + std::to_string(c.first_row) +
                         " (the file was cut short while it was read)");
  }
}

TEST(StoredImage, SixteenBitPgmIsMostSignificantByteFirst) {
  ScratchDir dir;
  // The explicit length 4 is needed because the last sample byte is zero, where a plain C string
  // would end. Reading in the wrong order would give 0x0201 instead of 0x0102.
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
  // The header promises 4 x 4 = 16 bytes, but only 3 follow.
  dir.write("short.pgm", "P5\n4 4\n255\nabc");
  write_test_tiff(dir.file("rgb.tif"), ramp(4, 4, 1), 8, 2);
  // Asks for 10000 bytes of a 14-byte file. With a geometry given, text.tif is taken as raw
  // pixels, so it fails for its length and not for its format as it does without one.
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
