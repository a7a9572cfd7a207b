// Camera image readers: every PNG colour type and depth, JPEG baseline and
// progressive, gray and colour, to gray values as Rec. 709 luminance of the
// stored code values; and the refusal of every file they cannot measure.
#include "camera/camera_image.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/camera_files.h"
#include "support/scratch_dir.h"
#include "support/test_images.h"

namespace {

// Passed as the size limit to each read in this file. The refusal tests build sides of kMaxSide +
// 1 and their expected messages spell out 32768 and 32767, so a new limit here needs those strings
// changed too.
constexpr unsigned kMaxSide = 32767;

// One pixel: its colour, an alpha the reader must ignore, and the gray it
// must give (worked by hand: 0.2126 R + 0.7152 G + 0.0722 B, halves up).
struct Pixel {
  uint16_t r, g, b, alpha, gray;
};
// The alpha values differ from pixel to pixel, so a reader that blended or multiplied by alpha
// would miss the expected gray. Red has alpha 0 and must still give 54, not 0.
const std::vector<Pixel> kPixels8 = {
    {255, 0, 0, 0, 54},        // 54.213
    {0, 255, 0, 255, 182},     // 182.376
    {0, 0, 255, 17, 18},       // 18.411
    {200, 100, 50, 128, 118},  // 117.65
    {3, 234, 7, 1, 169},       // 168.5 exactly: rounds up
    {77, 77, 77, 90, 77},      // equal channels keep their value
};
// Values above 255 in most channels show that the full 16 bits are weighted: reducing the samples
// to 8 bits first could not give back 13933 or 1345.
const std::vector<Pixel> kPixels16 = {
    {65535, 0, 0, 0, 13933},      // 13932.741
    {0, 65535, 0, 65535, 46871},  // 46870.632
    {0, 0, 65535, 9, 4732},       // 4731.627
    {2959, 1000, 3, 4000, 1345},  // 1344.5 exactly: rounds up
    {40000, 40000, 40000, 7, 40000},
};

// Two rows of the pixels with `channels` samples each; the second row in
// reverse order, so rows cannot be mixed up unseen.
CameraPixels pixels_of(const std::vector<Pixel>& pixels, int channels) {
  CameraPixels px;
  px.cols = (unsigned)pixels.size();
  px.rows = 2;
  px.channels = channels;
  for (unsigned y = 0; y < 2; y++)
    for (unsigned x = 0; x < px.cols; x++) {
      // With six pixels, row 0 takes entries 0 to 5 and row 1 takes 5 down to 0. wanted_gray()
      // must keep the same order.
      const Pixel& p = pixels[y == 0 ? x : px.cols - 1 - x];
      const bool colour = channels >= 3;
      // For gray images the first sample is the expected gray itself, so the reader has to hand it
      // back unchanged. The loop below then stops after one sample and p.g and p.b are not used.
      const std::vector<uint16_t> all = {colour ? p.r : p.gray, p.g, p.b};
      for (int c = 0; c < (colour ? 3 : 1); c++) px.samples.push_back(all[c]);
      // Alpha follows the colour samples of its pixel, which makes two channels gray+alpha and
      // four channels RGBA.
      if (channels == 2 || channels == 4) px.samples.push_back(p.alpha);
    }
  return px;
}

std::vector<uint16_t> wanted_gray(const std::vector<Pixel>& pixels) {
  std::vector<uint16_t> want;
  for (const Pixel& p : pixels) want.push_back(p.gray);
  // Walks backwards to match the reversed second row. The test comes before the decrement because
  // size_t cannot go below zero: the body sees size - 1 down to 0, and an empty list gives no pass
  // at all.
  for (size_t i = pixels.size(); i-- > 0;) want.push_back(pixels[i].gray);
  return want;
}

std::vector<uint16_t> gray_values(const CameraImage& image) {
  std::vector<uint16_t> v((size_t)image.width * image.height);
  for (size_t i = 0; i < v.size(); i++) {
    // A 16-bit pixel fills two bytes in the machine's own byte order, so pixel i starts at byte 2
    // * i. Copying the bytes avoids reading a uint16_t through a pointer that may not be aligned
    // for it.
    if (image.bits == 16)
      memcpy(&v[i], image.pixels.data() + 2 * i, 2);
    else
      v[i] = image.pixels[i];
  }
  return v;
}

CameraImage read_ok(const std::string& path) {
  CameraImage image;
  std::string error;
  // EXPECT rather than ASSERT, since ASSERT cannot return from a function that yields a value.
  // After a failed read the caller still gets an image, and its own checks fail as well.
  EXPECT_EQ(read_camera_image(path.c_str(), kMaxSide, &image, &error), CameraRead::kRead) << error;
  return image;
}

TEST(PngReader, EveryColourTypeAndDepthGivesTheLuminance) {
  struct Case {
    const char* what;
    int channels, bits;
    bool interlaced;
  };
  ScratchDir dir;
  for (const Case& c :
       {Case{"gray 8", 1, 8, false}, Case{"gray+alpha 8", 2, 8, false}, Case{"RGB 8", 3, 8, false},
        Case{"RGBA 8", 4, 8, false}, Case{"RGB 8 interlaced", 3, 8, true},
        Case{"gray 16", 1, 16, false}, Case{"gray+alpha 16", 2, 16, false},
        Case{"RGB 16", 3, 16, false}, Case{"RGBA 16 interlaced", 4, 16, true}}) {
    SCOPED_TRACE(c.what);
    // The depth picks the table, because the gray expected at 16 bits is computed from 16-bit
    // samples and is not a scaled 8-bit result.
    const std::vector<Pixel>& pixels = c.bits == 16 ? kPixels16 : kPixels8;
    write_test_png(dir.file("t.png"), pixels_of(pixels, c.channels), c.bits, c.interlaced);
    const CameraImage image = read_ok(dir.file("t.png"));
    EXPECT_EQ(image.width, pixels.size());
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.bits, c.bits);
    EXPECT_EQ(gray_values(image), wanted_gray(pixels));
    // The write above passes no resolution, so the reader must report 0 instead of making up a
    // density.
    EXPECT_EQ(image.ppi_x, 0);
  }
}

TEST(PngReader, PaletteEntriesBecomeTheirLuminance) {
  ScratchDir dir;
  // The six indices fill two rows of three: entries 0, 1, 2 and then 2, 2, 0. With entry grays of
  // 54, 10 and 118 this gives the list expected below. A reader that returned the indices
  // themselves would give 0, 1, 2.
  write_test_palette_png(dir.file("p.png"), 3, 2, {0, 1, 2, 2, 2, 0},
                         {{255, 0, 0}, {10, 10, 10}, {200, 100, 50}});
  const CameraImage image = read_ok(dir.file("p.png"));
  EXPECT_EQ(image.bits, 8);
  EXPECT_EQ(gray_values(image), (std::vector<uint16_t>{54, 10, 118, 118, 118, 54}));
}

TEST(PngReader, ResolutionInPixelsPerMetreBecomesPixelsPerInch) {
  ScratchDir dir;
  write_test_png(dir.file("r.png"), pixels_of(kPixels8, 1), 8, false, 19685);
  const CameraImage image = read_ok(dir.file("r.png"));
  // The tolerance is tight enough that a value rounded to 500, which is off by 0.001, does not
  // pass.
  EXPECT_NEAR(image.ppi_x, 499.999, 1e-9);  // 19685 x 0.0254
  EXPECT_NEAR(image.ppi_y, 499.999, 1e-9);
}

// A smooth colour image with edges, of a size that is no multiple of the
// JPEG block or of the decoder's band of rows.
CameraPixels jpeg_scene(int channels) {
  CameraPixels px;
  px.cols = 37;
  px.rows = 29;
  px.channels = channels;
  for (unsigned y = 0; y < px.rows; y++)
    for (unsigned x = 0; x < px.cols; x++) {
      // The largest values are 36 * 6 = 216 for red and 28 * 8 = 224 for green, so each sample
      // fits in 8 bits. Blue jumps between 30 and 220 along diagonals, which supplies the edges.
      const uint16_t r = (uint16_t)(x * 6), g = (uint16_t)(y * 8), b = (x + y) % 9 < 4 ? 30 : 220;
      if (channels == 1) {
        px.samples.push_back((uint16_t)((r + g + b) / 3));
      } else {
        px.samples.insert(px.samples.end(), {r, g, b});
        // The fourth sample makes the scene a four-component image, which the refusal test saves
        // as its CMYK file.
        if (channels == 4) px.samples.push_back(100);
      }
    }
  return px;
}

// The file decoded by libjpeg alone, row by row, to gray or RGB, then each
// RGB pixel to its luminance with the weights in floating point.
std::vector<uint16_t> reference_decode(const std::string& path) {
  FILE* fp = fopen(path.c_str(), "rb");
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  // The standard error handler ends the whole process on a fatal error, so this function is only
  // fit for files known to be good.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, fp);
  jpeg_read_header(&cinfo, TRUE);
  // Has to be set after the header is read, which fills in num_components and a default output
  // space, and before decompression starts, which fixes the output size and component count used
  // for the row buffer.
  cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  std::vector<JSAMPLE> row((size_t)cinfo.output_width * cinfo.output_components);
  std::vector<uint16_t> gray;
  // jpeg_read_scanlines() moves output_scanline forward by the rows it delivered, and that is what
  // ends this loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
    for (unsigned x = 0; x < cinfo.output_width; x++) {
      if (cinfo.output_components == 1) {
        gray.push_back(row[x]);
      } else {
        const JSAMPLE* p = &row[3 * x];
        // Adding 0.5 before the cast cuts off the fraction rounds halves up: 117.65 becomes 118.15
        // and then 118.
        gray.push_back((uint16_t)(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2] + 0.5));
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  fclose(fp);
  return gray;
}

TEST(JpegReader, BaselineAndProgressiveGrayAndColourMatchTheLibrarysDecoding) {
  struct Case {
    const char* what;
    int channels;
    bool progressive;
  };
  ScratchDir dir;
  for (const Case& c : {Case{"gray baseline", 1, false}, Case{"gray progressive", 1, true},
                        Case{"colour baseline", 3, false}, Case{"colour progressive", 3, true}}) {
    SCOPED_TRACE(c.what);
    write_test_jpeg(dir.file("t.jpg"), jpeg_scene(c.channels), 90, c.progressive, 300);
    const CameraImage image = read_ok(dir.file("t.jpg"));
    EXPECT_EQ(image.width, 37u);
    EXPECT_EQ(image.height, 29u);
    EXPECT_EQ(image.bits, 8);
    EXPECT_EQ(image.ppi_x, 300);
    // The comparison is exact, although JPEG is lossy, because both sides decode the same file. A
    // reader using another inverse transform, chroma upsampling or rounding could differ here.
    EXPECT_EQ(gray_values(image), reference_decode(dir.file("t.jpg")));
  }
}

TEST(CameraImage, FilesOfOtherKindsAreLeftAlone) {
  ScratchDir dir;
  TestScan scan;
  scan.cols = scan.rows = 2;
  scan.values = {1, 2, 3, 4};
  write_test_tiff(dir.file("s.tif"), scan, 8, 1);
  write_test_pgm(dir.file("s.pgm"), scan);
  dir.write("empty.png", "");
  // A lone 0xff is the first byte of a JPEG marker but too little to identify the format, so the
  // file counts as another kind and not as a damaged JPEG.
  dir.write("one.jpg", "\xff");
  for (const char* name : {"s.tif", "s.pgm", "empty.png", "one.jpg", "missing.png"}) {
    SCOPED_TRACE(name);
    CameraImage image;
    std::string error;
    // The missing file belongs here too: kOther with an empty error leaves it to the caller to
    // report.
    EXPECT_EQ(read_camera_image(dir.file(name).c_str(), kMaxSide, &image, &error),
              CameraRead::kOther);
    EXPECT_EQ(error, "");
  }
}

TEST(CameraImage, DamagedOversizedAndCmykFilesAreRefusedNamingTheFile) {
  ScratchDir dir;
  write_test_png(dir.file("good.png"), pixels_of(kPixels8, 3), 8);
  write_test_png(dir.file("good16.png"), pixels_of(kPixels16, 1), 16, true);
  write_test_jpeg(dir.file("good.jpg"), jpeg_scene(3), 90);
  write_test_jpeg(dir.file("prog.jpg"), jpeg_scene(3), 90, true);
  const size_t png_size = file_bytes(dir.file("good.png")).size();
  const size_t jpg_size = file_bytes(dir.file("good.jpg")).size();
  // Twenty bytes hold the 8-byte signature, the chunk's length and type, and the width, so the
  // file ends before the height.
  write_file_prefix(dir.file("good.png"), dir.file("cut-header.png"), 20);
  // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the 8 bytes before it.
  write_file_prefix(dir.file("good.png"), dir.file("cut-data.png"), png_size - 20);
  write_file_prefix(dir.file("good16.png"), dir.file("cut-interlaced.png"), 70);
  write_file_prefix(dir.file("good.jpg"), dir.file("cut-header.jpg"), 100);
  write_file_prefix(dir.file("good.jpg"), dir.file("cut-data.jpg"), jpg_size - 100);
  write_file_prefix(dir.file("prog.jpg"), dir.file("cut-prog.jpg"), jpg_size / 2);
  std::string crc = file_bytes(dir.file("good.png"));
  // Byte 20 is the top byte of the height, which becomes enormous. The expected reason is still
  // the CRC error, so the checksum has to be judged before the size.
  crc[20] ^= 0x40;  // inside the header chunk: its checksum no longer holds
  dir.write("crc.png", crc);
  std::string zero = file_bytes(dir.file("good.png"));
  zero.replace(16, 4, 4, '\0');  // width 0, the header's checksum made to agree
  // A PNG chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from
  // offset 12. It is stored at offset 29, highest byte first. Left stale, it would give the CRC
  // error instead of the complaint about the width.
  const uLong sum = crc32(0, reinterpret_cast<const Bytef*>(zero.data() + 12), 17);
  for (int i = 0; i < 4; i++) zero[29 + i] = (char)(sum >> (24 - 8 * i));
  dir.write("zero.png", zero);
  CameraPixels wide;
  wide.cols = kMaxSide + 1;
  wide.rows = 1;
  wide.samples.assign(wide.cols, 128);
  write_test_png(dir.file("wide.png"), wide, 8);
  CameraPixels tall;
  tall.cols = 8;
  // One row past the limit, yet well within the 65535 rows a JPEG header can state, so the refusal
  // comes from the reader's own bound.
  tall.rows = kMaxSide + 1;
  tall.samples.assign((size_t)tall.cols * tall.rows, 128);
  write_test_jpeg(dir.file("tall.jpg"), tall, 50);
  write_test_jpeg(dir.file("cmyk.jpg"), jpeg_scene(4), 90);
  std::string deep = file_bytes(dir.file("good.jpg"));
  // The marker takes two bytes and the segment length two more, which puts the precision at offset
  // 4. 0xffc0 marks a baseline frame, so this needs good.jpg and not the progressive file.
  deep[deep.find("\xff\xc0") + 4] = 12;  // the frame header's sample precision
  dir.write("deep.jpg", deep);
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c : {Case{"cut-header.png", "the PNG file is damaged or cut short ("},
                        Case{"cut-data.png", "the PNG file is damaged or cut short ("},
                        Case{"cut-interlaced.png", "the PNG file is damaged or cut short ("},
                        Case{"crc.png", "the PNG file is damaged or cut short (IHDR: CRC error)"},
                        Case{"cut-header.jpg", "the JPEG file is damaged or cut short ("},
                        Case{"cut-data.jpg", "the JPEG file is damaged or cut short ("},
                        Case{"cut-prog.jpg", "the JPEG file is damaged or cut short ("},
                        Case{"zero.png",
                             "the PNG file is damaged or cut short (Invalid IHDR "
                             "data)"},
                        Case{"wide.png",
                             "an image of 32768 x 1 pixels cannot be measured; width "
                             "and height must be 1 to 32767 pixels"},
                        Case{"tall.jpg",
                             "an image of 8 x 32768 pixels cannot be measured; width "
                             "and height must be 1 to 32767 pixels"},
                        Case{"deep.jpg",
                             "a JPEG of 12 bits per sample cannot be measured; save "
                             "the image with 8 bits and try again"},
                        Case{"cmyk.jpg",
                             "a CMYK JPEG cannot be measured; save the image as gray "
                             "or RGB and try again"}}) {
    SCOPED_TRACE(c.name);
    CameraImage image;
    std::string error;
    const std::string path = dir.file(c.name);
    EXPECT_EQ(read_camera_image(path.c_str(), kMaxSide, &image, &error), CameraRead::kFailed);
    // rfind() with position 0 can match only at the start, so this is a prefix test. Reasons that
    // end in an open bracket leave the library's own wording after it free.
    EXPECT_EQ(error.rfind(path + ": " + c.reason, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Rows decoded before the damage was met must not be left for a caller to use.
    EXPECT_TRUE(image.pixels.empty());
  }
}

}  // namespace

namespace {

// The size bound against the file's bytes must let the most compressible
// real files through: one flat gray, which deflate packs near its largest
// ratio and JPEG into a few bits per block.
TEST(CameraImage, FlatImagesAtTheirCodingsLargestRatioAreRead) {
  ScratchDir dir;
  // This gives 16,777,216 pixels. Deflate packs at most about 1032 to 1, so the 8-bit PNG may
  // shrink to some 16 KB, and a stricter bound on pixels per byte would refuse it.
  const unsigned side = 4096;
  const CameraPixels flat = gray_as_camera_pixels(
      std::vector<uint16_t>((size_t)side * side, 200), side, side, 8, 1);
  write_test_png(dir.file("flat.png"), flat, 8);
  write_test_png(dir.file("flat16.png"), flat, 16, true);
  write_test_jpeg(dir.file("flat.jpg"), flat, 10);
  write_test_jpeg(dir.file("flat-progressive.jpg"), flat, 10, true);
  for (const char* name : {"flat.png", "flat16.png", "flat.jpg", "flat-progressive.jpg"}) {
    SCOPED_TRACE(name);
    CameraImage image;
    std::string error;
    EXPECT_EQ(read_camera_image(dir.file(name).c_str(), kMaxSide, &image, &error),
              CameraRead::kRead)
        << error << " (" << file_bytes(dir.file(name)).size() << " bytes)";
    EXPECT_EQ(image.width, side);
  }
}

}  // namespace
