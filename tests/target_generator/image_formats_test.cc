// Every image format and variant the generator writes reads back with the
// same pixels: TIFF through libtiff (and tiffinfo when installed), PGM and
// raw as bytes, PNG through the camera reader; JPEG with the losses of its
// quality.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "camera/camera_image.h"
#include "support/generated_target.h"

namespace {

// One way of storing the reference picture: the extra options, and what the file should then show
// in its tags and pixel values.
struct Variant {
  std::vector<std::string> options;
  int compression;  // TIFF tag value
  bool min_is_white, inverted;
};

// The picture that the other files are compared with pixel by pixel. Callers must pass the same
// resolution, depth and noise options, since the comparison holds only if the noise repeats
// exactly from run to run. A function that returns a value cannot use ASSERT, so callers check the
// width before they go on.
GrayImage reference_image(const ScratchDir& dir, const std::string& bits) {
  Generated g = generate(dir, {"--ppi", "200", "--bits", bits, "--noise", "0.01"});
  EXPECT_EQ(g.run.status, 0) << g.run.err;
  return read_tiff(g.image_path);
}

TEST(ImageFormats, TiffCompressionsAndPhotometricVariantsReadBack) {
  for (const std::string bits : {"8", "16"}) {
    SCOPED_TRACE("bits " + bits);
    ScratchDir ref_dir;
    const GrayImage ref = reference_image(ref_dir, bits);
    ASSERT_GT(ref.width, 0);
    EXPECT_EQ(ref.bits, std::stoi(bits));
    EXPECT_EQ(ref.photometric, PHOTOMETRIC_MINISBLACK);
    // Largest sample value, 255 for 8 bits and 65535 for 16; an inverted sample is this minus the
    // original, so 40 becomes 215 at 8 bits.
    const int full = (1 << ref.bits) - 1;
    const Variant variants[] = {
        {{"--compression", "none"}, COMPRESSION_NONE, false, false},
        {{"--compression", "lzw"}, COMPRESSION_LZW, false, false},
        {{"--compression", "deflate"}, COMPRESSION_ADOBE_DEFLATE, false, false},
        {{"--compression", "packbits"}, COMPRESSION_PACKBITS, false, false},
        {{"--min-is-white", "--compression", "lzw"}, COMPRESSION_LZW, true, false},
        {{"--invert"}, COMPRESSION_NONE, false, true},
        {{"--invert", "--min-is-white"}, COMPRESSION_NONE, true, true},
    };
    for (const Variant& v : variants) {
      std::string label;
      for (const std::string& o : v.options) label += o + " ";
      SCOPED_TRACE(label);
      ScratchDir dir;
      std::vector<std::string> options = {"--ppi", "200", "--bits", bits, "--noise", "0.01"};
      options.insert(options.end(), v.options.begin(), v.options.end());
      Generated g = generate(dir, options);
      ASSERT_EQ(g.run.status, 0) << g.run.err;
      GrayImage img = read_tiff(g.image_path);
      ASSERT_EQ(img.width, ref.width);
      // Equal sizes must hold before the pixel loop, which indexes the reference by this image's
      // sample count.
      ASSERT_EQ(img.height, ref.height);
      EXPECT_EQ(img.compression, v.compression);
      // Stored values are inverted for min-is-white or for an inverted image,
      // and not for both.
      const bool flipped = v.min_is_white != v.inverted;
      EXPECT_EQ(img.photometric, v.min_is_white ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
      // Differing pixels are counted and checked once, so a wrong image gives one failure and not
      // one for each pixel.
      size_t differ = 0;
      for (size_t i = 0; i < img.value.size(); ++i)
        differ += img.value[i] != (flipped ? full - ref.value[i] : ref.value[i]);
      EXPECT_EQ(differ, 0u);
      EXPECT_EQ(g.truth.number("reverse_polarity_option"), v.inverted ? 1 : 0);
      // An independent reader must also accept the file; only its exit status counts, and the
      // check is skipped where the tool is not installed.
      if (system("command -v tiffinfo >/dev/null 2>&1") == 0) {
        std::string cmd = "tiffinfo '" + g.image_path + "' >/dev/null 2>&1";
        EXPECT_EQ(system(cmd.c_str()), 0);
      }
    }
  }
}

TEST(ImageFormats, PgmAndRawHoldTheSamePixels) {
  ScratchDir ref_dir;
  const GrayImage ref8 = reference_image(ref_dir, "8");
  ScratchDir ref16_dir;
  const GrayImage ref16 = reference_image(ref16_dir, "16");
  ASSERT_GT(ref8.width, 0);
  struct Case {
    std::vector<std::string> options;
    // Points at one of the two references above, and is also compared by address below to tell the
    // 16-bit case.
    const GrayImage* ref;
    std::string magic_and_size;  // expected header, "" for raw
    size_t skip;                 // raw header bytes
  };
  const std::string size = std::to_string(ref8.width) + " " + std::to_string(ref8.height) + "\n";
  const Case cases[] = {
      {{"--format", "pgm"}, &ref8, "P5\n# mtf-target\n" + size + "255\n", 0},
      {{"--format", "pgm", "--bits", "16"}, &ref16, "P5\n# mtf-target\n" + size + "65535\n", 0},
      {{"--format", "raw", "--raw-header", "100"}, &ref8, "", 100},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.options[1]);
    ScratchDir dir;
    std::vector<std::string> options = cs.options;
    options.insert(options.end(), {"--ppi", "200", "--noise", "0.01"});
    if (cs.ref == &ref16) options.insert(options.end(), {"--bits", "16"});
    Generated g = generate(dir, options);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    std::string bytes = dir.read(g.truth.item["image"][0]);
    ASSERT_EQ(bytes.compare(0, cs.magic_and_size.size(), cs.magic_and_size), 0);
    // Pixels start after the text header in PGM and after the skipped bytes in raw.
    size_t at = cs.magic_and_size.size() + cs.skip;
    const size_t per = cs.ref->bits > 8 ? 2 : 1;
    // The exact length rules out padding or trailing bytes, and keeps the indexing below inside
    // the file.
    ASSERT_EQ(bytes.size(), at + per * cs.ref->value.size());
    for (size_t i = 0; i < cs.skip; ++i) ASSERT_EQ(bytes[i], '\0');
    size_t differ = 0;
    for (size_t i = 0; i < cs.ref->value.size(); ++i) {
      unsigned v = static_cast<unsigned char>(bytes[at + per * i]);
      // PGM stores 16-bit samples with the high byte first, so bytes 0x12 0x34 make 0x1234, or
      // 4660.
      if (per == 2) v = v << 8 | static_cast<unsigned char>(bytes[at + 2 * i + 1]);
      differ += v != cs.ref->value[i];
    }
    EXPECT_EQ(differ, 0u);
  }
}

TEST(ImageFormats, CameraFilesHoldThePixelsAndTheResolution) {
  struct Case {
    std::vector<std::string> options;
    double mean_difference;  // at most, grays
  };
  for (const Case& cs : {Case{{"--format", "png"}, 0}, Case{{"--format", "png", "--bits", "16"}, 0},
                         Case{{"--format", "jpeg", "--quality", "95"}, 1.5},
                         Case{{"--format", "jpeg", "--quality", "30"}, 4}}) {
    std::string label;
    for (const std::string& o : cs.options) label += o + " ";
    SCOPED_TRACE(label);
    // The depth is read off the joined options, which works because no other option value in these
    // cases contains 16.
    const bool wide = label.find("16") != std::string::npos;
    ScratchDir ref_dir;
    const GrayImage ref = reference_image(ref_dir, wide ? "16" : "8");
    ScratchDir dir;
    std::vector<std::string> options = cs.options;
    options.insert(options.end(), {"--ppi", "200", "--noise", "0.01"});
    if (wide) options.insert(options.end(), {"--bits", "16"});
    Generated g = generate(dir, options);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    // mtf reads no camera files: the command to measure one is mtf-measure's.
    const std::vector<std::string>& command = g.truth.item.at("command");
    // Guards the fixed positions read next.
    ASSERT_GE(command.size(), 7u);
    EXPECT_EQ(command[0], "mtf-measure");
    EXPECT_EQ(command[3], "--corners");
    EXPECT_EQ(command.back(), g.truth.item.at("image").at(0));
    CameraImage img;
    std::string error;
    ASSERT_EQ(read_camera_image(g.image_path.c_str(), 100000, &img, &error), CameraRead::kRead)
        << error;
    // The loop below walks the reference's sample count through this image's buffer, so both sizes
    // must match first.
    ASSERT_EQ(img.width, (unsigned)ref.width);
    ASSERT_EQ(img.height, (unsigned)ref.height);
    EXPECT_EQ(img.bits, ref.bits);
    // PNG keeps the resolution as whole pixels per metre: 200 ppi is 7874.016, stored as 7874,
    // which reads back as about 199.9996. Hence a tolerance and not equality.
    EXPECT_NEAR(img.ppi_x, 200, 0.1);
    EXPECT_NEAR(img.ppi_y, 200, 0.1);
    double difference = 0, changed = 0;
    for (size_t i = 0; i < ref.value.size(); ++i) {
      // The reader hands back bytes; 16-bit samples lie in them in the machine's own byte order,
      // so they are read as whole 16-bit values.
      const double v = wide ? ((const uint16_t*)img.pixels.data())[i] : img.pixels[i];
      difference += std::fabs(v - ref.value[i]);
      changed += v != ref.value[i];
    }
    difference /= (double)ref.value.size();
    // The PNG limit of 0 demands identical pixels, while the JPEG limits allow a larger mean error
    // at the lower quality.
    EXPECT_LE(difference, cs.mean_difference);
    // A lossy file changes pixels.
    if (cs.mean_difference > 0) {
      // More than a tenth of the pixels must differ, so a JPEG case cannot pass on a file that was
      // in fact stored without loss.
      EXPECT_GT(changed, 0.1 * (double)ref.value.size());
    }
  }
}

}  // namespace
