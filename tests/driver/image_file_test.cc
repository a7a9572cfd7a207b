// Image file recognition: which files are read as TIFF, PGM or raw, what
// their headers give, and the refusal of every image the measurement cannot
// use, with its message on both outputs and status -1.
#include "driver/image_file.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "support/child_run.h"
#include "support/test_images.h"

namespace {

// Opens `name` in a child and prints what was recognised:
// "tiff|fd pgm=P hdr=H cols=C rows=R bps=B bytes=Y max=M photo=P".
RunResult recognise(const ScratchDir& dir, const std::string& name, const std::string& input = "") {
  // The refusals end the process, so each recognition runs in a child and the test process carries
  // on with its other cases. File names are relative, which needs the scratch directory as the
  // child's working directory.
  return run_in_child(
      dir,
      [name] {
        reset_run_state();
        // Refusals are expected in the report as well as on standard output, so this stream has to
        // be open before the image is looked at.
        rs.g_mtfout = fopen("MTFOUT.txt", "w");
        TIFF* tif = nullptr;
        if (!open_image_file(name.c_str(), &tif)) {
          printf("not opened");
          return;
        }
        // For an unusable image the run ends before the line below is printed, which is why the
        // refusal tests can compare the whole output with the message alone.
        read_image_format(name.c_str(), tif);
        printf("%s pgm=%d hdr=%u cols=%u rows=%u bps=%d bytes=%d max=%d photo=%d",
               tif ? "tiff" : "fd", rs.g_pgm, rs.g_scan_header, rs.g_scan_cols, rs.g_scan_rows,
               rs.g_bps, rs.g_bytes_per_pixel, rs.g_max_pixel_value, rs.g_photometric);
      },
      input);
}

// Returns the encoded file as a string, so that a test can store the same TIFF under names with
// other extensions or cut it short. Each call overwrites tmp.tif. A failed write is only an
// EXPECT, because ASSERT cannot be used in a function that returns a value.
std::string tiff_bytes(const ScratchDir& dir, const TestScan& scan, const TiffSpec& spec) {
  EXPECT_TRUE(write_tiff(dir.file("tmp.tif"), scan, spec));
  return dir.read("tmp.tif");
}

// The prompt goes to standard error, so standard output holds nothing but the recognition line or
// the refusal.
const char kRawPrompt[] =
    "Image file is not in TIFF or PGM format\nEnter image header bytes, pixel width, pixel "
    "height:\t";

TEST(ImageFile, NamesAndContentsDecideTheKind) {
  ScratchDir dir;
  TiffSpec gray;
  const std::string tiff = tiff_bytes(dir, ramp_scan(8, 6), gray);
  TiffSpec deep;
  // Differs from the first TIFF in depth, compression and photometric tag; photo=0 must come
  // through unchanged, while PGM and raw images are expected to report 1.
  deep.bits = 16;
  deep.compression = COMPRESSION_LZW;
  deep.photometric = 0;
  const std::string deep_tiff = tiff_bytes(dir, ramp_scan(8, 6), deep);
  struct Case {
    const char* name;
    std::string contents;
    const char* input;
    std::string want;
  };
  const std::string tiff8 = "tiff pgm=0 hdr=0 cols=8 rows=6 bps=8 bytes=1 max=255 photo=1";
  // The PGM header counts 3 + 15 + 4 + 4 = 26 bytes, comment line included. The typed geometries
  // show that commas, semicolons, an x and line ends all separate numbers, and that a minus sign
  // is dropped: "-20 ; 30" and "40" give header 20, 30 columns, 40 rows.
  const Case cases[] = {
      {"scan.tif", tiff, "", tiff8},
      {"scan.Pgm", tiff, "", tiff8},      // only .pgm and .PGM keep libtiff away
      {"scan.pgm.tif", tiff, "", tiff8},  // the .pgm is not at the last dot
      {"scan", tiff, "", tiff8},          // no dot at all: tried as TIFF
      {"deep.tif", deep_tiff, "",
       "tiff pgm=0 hdr=0 cols=8 rows=6 bps=16 bytes=2 max=65535 photo=0"},
      {"scan.pgm", pgm_file("P5\n# made by hand\n8 6\n255\n", ramp_scan(8, 6)), "",
       "fd pgm=1 hdr=26 cols=8 rows=6 bps=8 bytes=1 max=255 photo=1"},
      {"tiff.pgm", tiff, "8, 8 x 6\n",
       "fd pgm=0 hdr=8 cols=8 rows=6 bps=8 bytes=1 max=255 photo=1"},
      {"text.tif", "not an image at all\n", "-20 ; 30\n40\n",
       "fd pgm=0 hdr=20 cols=30 rows=40 bps=8 bytes=1 max=255 photo=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.contents);
    RunResult r = recognise(dir, c.name, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.want);
    // rfind with position 0 is a prefix test. The prompt must appear for raw images and for no
    // others, so a TIFF or PGM that falls through to the question fails here even if its values
    // match.
    const bool raw = c.want.rfind("fd pgm=0", 0) == 0;
    EXPECT_EQ(r.err.find(kRawPrompt) != std::string::npos, raw) << r.err;
  }
}

// Every header below ends where its pixel data begin.
TEST(ImageFile, PgmHeadersInEveryValidLayout) {
  const char* const headers[] = {
      "P5\n# comment\n640 480\n255\n",  // the four-line header
      "P5\n640\n480\n255\n",            // width and height on separate lines
      "# before the magic\nP5\n640 480\n255\n",
      "P5 640 480 255\n",  // all on one line
      "P5\r\n640 480\r\n255\r\n",
      "P5\n640 480 # size\n255  \n",     // blanks after the maximum: data after the line
      "P5 640 # w\n# h next\n480 200 ",  // one white space, then the data
  };
  for (const char* header : headers) {
    SCOPED_TRACE(header);
    ScratchDir dir;
    dir.write("a.pgm", pgm_file(header, ramp_scan(640, 480)));
    RunResult r = recognise(dir, "a.pgm");
    EXPECT_EQ(r.status, 0) << r.err;
    // The header size is the offset of the first pixel: "P5 640 480 255" with its line end gives
    // 15. The maximum is expected to be 255 even for the last header, which states 200.
    EXPECT_EQ(r.out, "fd pgm=1 hdr=" + std::to_string(strlen(header)) +
                         " cols=640 rows=480 bps=8 bytes=1 max=255 photo=1");
  }
}

// A missing size or maximum, another magic number or a size without white space makes the program
// ask for the geometry instead of refusing the file. The three-byte file passes as 2 x 2 pixels,
// so the geometry is not held against the file's length here.
TEST(ImageFile, BrokenPgmHeaderIsReadAsRaw) {
  for (const char* header : {"P5\n", "P5\n640 480\n", "P6\n640 480\n255\n", "P5\n640x480\n255\n"}) {
    SCOPED_TRACE(header);
    ScratchDir dir;
    dir.write("a.pgm", header);
    RunResult r = recognise(dir, "a.pgm", "0 2 2\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "fd pgm=0 hdr=0 cols=2 rows=2 bps=8 bytes=1 max=255 photo=1");
    // Compared whole, unlike for other names: libtiff is not tried on a .pgm file and adds no
    // messages of its own.
    EXPECT_EQ(r.err, kRawPrompt);
  }
}

TEST(ImageFile, FileThatCannotBeOpenedSaysWhy) {
  ScratchDir dir;
  RunResult missing = recognise(dir, "missing.pgm");
  EXPECT_EQ(missing.out, "not opened");
  EXPECT_EQ(missing.err, "\nCould not open missing.pgm\nNo such file or directory\n\n");
  // The name "." does not end in .pgm, so libtiff is tried too and may write its own text; the
  // message is therefore searched for, not compared whole.
  RunResult folder = recognise(dir, ".");
  EXPECT_EQ(folder.out, "not opened");
  EXPECT_NE(folder.err.find("\nCould not open .\nIs a directory\n\n"), std::string::npos);
}

TEST(ImageFile, UnusableImagesAreRefusedOnBothOutputs) {
  struct Case {
    const char* what;
    TiffSpec spec;
    std::string message;
    // The default size suits most cases; the tiled one needs 16 x 16 because TIFF tile sides are
    // multiples of 16.
    unsigned cols = 8, rows = 6;
  };
  // In the calls below, a compression of 1 means none and a sample format of 1 means unsigned
  // integers.
  auto spec = [](uint16_t bits, uint16_t samples, uint16_t compression, uint16_t format,
                 uint16_t photometric = 1) {
    TiffSpec s;
    s.bits = bits;
    s.samples = samples;
    s.compression = compression;
    s.sample_format = format;
    s.photometric = photometric;
    return s;
  };
  TiffSpec tiled;
  tiled.tiled = true;
  TiffSpec untagged;  // libtiff reads it as 1 bit per sample
  untagged.bits = 0;
  // Some images break two rules, and the message wanted fixes the order of the checks: the 1-bit
  // fax is refused for its compression and the 32-bit float for its sample format, both ahead of
  // the bit depth. The untagged file's 120 one-bit pixels fill 15 bytes, against the 120 that
  // 8-bit pixels would take.
  std::vector<Case> cases = {
      {"1-bit", spec(1, 1, 1, 1),
       "ERROR: Cannot handle 1 BitsPerPixel TIFF format. Try 8 or 16.\n"},
      {"1-bit fax", spec(1, 1, COMPRESSION_CCITTFAX4, 1),
       "ERROR: B/W or Lossy Compressed Data. Compression type = 4\n"},
      {"float", spec(32, 1, 1, SAMPLEFORMAT_IEEEFP),
       "ERROR: Signed or float imagery. SampleFormat = 3\n"},
      {"signed", spec(16, 1, 1, SAMPLEFORMAT_INT),
       "ERROR: Signed or float imagery. SampleFormat = 2\n"},
      {"12-bit", spec(12, 1, 1, 1),
       "ERROR: Cannot handle 12 BitsPerPixel TIFF format. Try 8 or 16.\n"},
      {"rgb", spec(8, 3, 1, 1, PHOTOMETRIC_RGB),
       "ERROR: img.tif has 3 samples per pixel; convert it to a gray image first.\n"},
      {"tiled", tiled,
       "ERROR: img.tif is a tiled TIFF; save it without tiles (in strips) and try again.\n", 16,
       16},
      {"no BitsPerSample", untagged,
       "ERROR: img.tif: its rows hold 15 bytes, but 120 pixels of 8 bits need 120; the file's "
       "tags do not agree.\n",
       120},
  };
  // JPEG is an optional part of libtiff; without it the file could not be written and the ASSERT
  // below would end the test.
  if (TIFFIsCODECConfigured(COMPRESSION_JPEG))
    cases.push_back({"jpeg", spec(8, 1, COMPRESSION_JPEG, 1),
                     "ERROR: B/W or Lossy Compressed Data. Compression type = 7\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ASSERT_TRUE(write_tiff(dir.file("img.tif"), ramp_scan(c.cols, c.rows), c.spec));
    RunResult r = recognise(dir, "img.tif");
    // An exit status keeps only its low eight bits, so -1 arrives as 255.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.message);
    EXPECT_EQ(r.report, c.message);
  }
}

// The refusal of an image whose size (columns x rows) cannot be measured.
std::string size_refusal(const std::string& name, const std::string& size) {
  return "ERROR: " + name + ": an image of " + size +
         " pixels cannot be measured; width and height must be 1 to 32767 pixels.\n";
}

TEST(ImageFile, PgmAndRawImagesThatCannotBeMeasuredAreRefused) {
  struct Case {
    const char* name;
    std::string contents;
    const char* input;  // the raw image geometry, where asked
    std::string message;
  };
  // 32768 is one above the largest side allowed, and a single zero side is enough for a refusal.
  // The 16-bit PGM is complete, with 32 bytes for 4 x 4 pixels, and its header is valid, so it is
  // refused outright and not offered as raw.
  const Case cases[] = {
      {"img.pgm", "P5\n0 0\n255\n", "", size_refusal("img.pgm", "0 x 0")},
      {"img.pgm", "P5\n40000 2\n255\n", "", size_refusal("img.pgm", "40000 x 2")},
      {"img.pgm", "raw bytes", "0 32768 1\n", size_refusal("img.pgm", "32768 x 1")},
      {"img.pgm", "raw bytes", "0 5 0\n", size_refusal("img.pgm", "5 x 0")},
      {"deep.pgm", "P5\n4 4\n65535\n" + std::string(32, '\0'), "",
       "ERROR: deep.pgm: PGM with maximum gray value 65535; only 8-bit PGM images (maximum 255) "
       "can be measured.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir;
    dir.write(c.name, c.contents);
    RunResult r = recognise(dir, c.name, c.input);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, c.message);
    EXPECT_EQ(r.report, c.message);
  }
}

TEST(ImageFile, TruncatedTiffIsNoTiffAndEndOfInputEndsTheRun) {
  ScratchDir dir;
  const std::string tiff = tiff_bytes(dir, ramp_scan(64, 64), TiffSpec{});
  // libtiff normally writes the directory after the pixel data, so half the file keeps a TIFF
  // signature whose directory offset points past the end.
  dir.write("cut.tif", tiff.substr(0, tiff.size() / 2));
  // With no input given, the geometry prompt meets the end of input at once; the run must stop
  // there with a message.
  RunResult r = recognise(dir, "cut.tif");
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find(std::string(kRawPrompt) +
                       "\nmtf: end of input while waiting for the raw image geometry\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
