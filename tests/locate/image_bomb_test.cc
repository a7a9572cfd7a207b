// Image bombs: small files that declare huge images. The real programs read
// them under an address-space limit far below what decoding them would
// take; each is refused quickly with one line naming the file and why,
// before anything of the declared size is allocated.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/generated_target.h"
#include "image/image_sides.h"

namespace {

// The sanitizers reserve terabytes of shadow memory: no limit can be set
// under them, and the refusal and its speed are checked alone.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kLimit = "";
#else
constexpr const char* kLimit = "ulimit -v 1048576 && ";  // 1 GiB, in KiB
#endif

std::string be32(uint32_t v) {
  return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
}

std::string png_chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  return be32((uint32_t)data.size()) + body +
         be32((uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
}

// A zlib stream of n zero bytes.
std::string zeros_deflated(size_t n) {
  const std::vector<unsigned char> raw(n, 0);
  uLongf size = compressBound(n);
  std::vector<unsigned char> packed(size);
  compress2(packed.data(), &size, raw.data(), n, 9);
  return std::string(packed.begin(), packed.end() - (long)(packed.size() - size));
}

// A PNG of side x side pixels, RGBA 16 bits, whose stream holds a few rows.
std::string png_bomb(uint32_t side) {
  const std::string header = be32(side) + be32(side) + "\x10\x06" + std::string(3, '\0');
  return "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", header) +
         png_chunk("IDAT", zeros_deflated(1000)) + png_chunk("IEND", "");
}

std::string jpeg_segment(unsigned char marker, const std::string& data) {
  const size_t n = data.size() + 2;
  return std::string{'\xff', (char)marker, (char)(n >> 8), (char)n} + data;
}

// A gray JPEG of side x side pixels (progressive or baseline) whose one
// scan codes a few hundred blocks, each DC difference 0 in one bit.
std::string jpeg_bomb(uint16_t side, bool progressive) {
  const std::string frame = std::string{8, (char)(side >> 8), (char)side, (char)(side >> 8),
                                        (char)side, 1, 1, 0x11, 0};
  std::string dc_table(1, '\0');
  dc_table += '\x01' + std::string(15, '\0') + std::string(1, '\0');
  std::string ac_table(1, '\x10');
  ac_table += '\x01' + std::string(15, '\0') + std::string(1, '\0');  // EOB in one bit
  const std::string scan = progressive ? std::string{1, 1, 0x00, 0, 0, 0}
                                       : std::string{1, 1, 0x00, 0, 63, 0};
  return std::string("\xff\xd8") + jpeg_segment(0xdb, std::string(1, '\0') + std::string(64, 1)) +
         jpeg_segment(progressive ? 0xc2 : 0xc0, frame) + jpeg_segment(0xc4, dc_table) +
         jpeg_segment(0xc4, ac_table) + jpeg_segment(0xda, scan) + std::string(400, '\0') +
         "\xff\xd9";
}

// A deflated 8-bit TIFF of side x side pixels in one strip of a few rows'
// worth of stream.
void write_tiff_bomb(const std::string& path, uint32_t side) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, side);
  std::string strip = zeros_deflated(100000);
  ASSERT_GT(TIFFWriteRawStrip(tif, 0, &strip[0], (tmsize_t)strip.size()), 0);
  TIFFClose(tif);
}

struct Bomb {
  const char* name;
  std::vector<std::string> args;  // of mtf-locate, before the file names
  const char* reason;             // the refusal after "NAME: "
};

// A folder with a real target's data file t.txt beside the bombs.
void make_target_folder(const ScratchDir& dir) { ASSERT_EQ(generate(dir, {}).run.status, 0); }

TEST(ImageBombs, AreRefusedQuicklyWithinAMemoryLimit) {
  ScratchDir dir;
  make_target_folder(dir);
  dir.write("png16.png", png_bomb(32767));
  dir.write("progressive.jpg", jpeg_bomb(32767, true));
  dir.write("baseline.jpg", jpeg_bomb(20000, false));
  write_tiff_bomb(dir.file("deflated.tif"), 20000);
  dir.write("header.pgm", "P5 20000 20000 65535\n");
  dir.write("short.raw", std::string(10, '\0'));
  const std::string most = std::to_string(kMaxImageSide * kMaxImageSide);
  const std::vector<Bomb> bombs = {
      {"png16.png", {"--max-pixels", most},
       "the PNG file is damaged or cut short (it declares 32767 x 32767 pixels, more than its "},
      {"progressive.jpg", {"--max-pixels", most},
       "the JPEG file is damaged or cut short (it declares 32767 x 32767 pixels, more than its "},
      {"baseline.jpg", {},
       "the JPEG file is damaged or cut short (it declares 20000 x 20000 pixels, more than its "},
      {"deflated.tif", {}, "declares 20000 x 20000 pixels, more than its "},
      {"header.pgm", {}, "shorter than its 20000 rows"},
      {"short.raw", {"--raw", "20000,20000,0"}, "shorter than its 20000 rows"},
      // Within what its bytes can hold, but over the default cap.
      {"png16.png", {}, "an image of 32767 x 32767 pixels is more than the 536870912 pixels "
                        "allowed (raise the limit with --max-pixels)"},
  };
  for (const Bomb& b : bombs) {
    SCOPED_TRACE(b.name);
    std::string line = std::string(kLimit) + "exec \"$0\"";
    std::vector<std::string> args = {"-c", "", MTF_LOCATE_BINARY};
    for (const std::string& a : b.args) args.push_back(a);
    args.push_back(b.name);
    args.push_back("t.txt");
    for (size_t i = 3; i < args.size(); i++) line += " \"$" + std::to_string(i - 2) + "\"";
    args[1] = line;
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = run_program_in(dir.path(), "/bin/sh", args, "", 60);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(std::string("mtf-locate: ") + b.name + ": " + b.reason, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_LT(seconds, 5.0);
  }
}

// mtf refuses a compressed TIFF that declares more than its bytes can hold
// before its working image is made, as a fatal error on both outputs.
TEST(ImageBombs, MtfRefusesACompressedTiffBomb) {
  ScratchDir dir;
  make_target_folder(dir);
  write_tiff_bomb(dir.file("deflated.tif"), 20000);
  const RunResult r = run_program_in(
      dir.path(), "/bin/sh",
      {"-c", std::string(kLimit) + "exec \"$0\" \"$@\"", MTF_BINARY, "deflated.tif", "t.txt", "1",
       "2", "3", "4", "5", "6", "H"},
      "\n", 60);
  EXPECT_EQ(r.status, 255);
  const std::string refusal = "ERROR: deflated.tif: declares 20000 x 20000 pixels, more than its ";
  EXPECT_NE(r.out.find(refusal), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.report.find(refusal), std::string::npos);
}

}  // namespace
