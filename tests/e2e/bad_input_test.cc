// Bad inputs through the whole program, in one table: broken and refused
// image files, damaged target data files, corner points and geometry no
// target can have, images without content. Each must end with its message
// and a defined status; none may crash, hang (the run is killed after a
// timeout) or trip a sanitizer (status 86).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/test_images.h"
#include "support/generated_target.h"

namespace {

// Runs the whole program on damaged or impossible input and checks how it ends. The helpers build
// TIFF files byte by byte and damage single lines of a data file. The test generates a sound sine
// and a sound bar target, derives the bad files from them or writes them from scratch, and lists
// the runs in a table of Case entries. One loop at the end starts the program for each entry and
// compares status, standard output, report file and the end of standard error.
void put16(std::string& s, uint16_t v) { s += (char)(v & 0xFF), s += (char)(v >> 8); }
// Low half first, and put16 writes the low byte first, so 8 becomes the bytes 08 00 00 00, the
// order that "II" announces at the start of the file.
void put32(std::string& s, uint32_t v) { put16(s, (uint16_t)v), put16(s, (uint16_t)(v >> 16)); }

// An uncompressed single-strip TIFF written byte by byte, so that tags can
// be left out or the pixel data cut short of what the tags promise.
std::string strip_tiff(uint32_t width, uint32_t height, uint16_t bits, bool bits_tag,
                       const std::string& pixels) {
  // One directory entry. Type 3 is a 16-bit and type 4 a 32-bit value.
  struct Tag {
    uint16_t id, type;
    uint32_t value;
  };
  // TIFF wants the directory sorted by tag number, so the optional 258 must be added before the
  // group from 259 on, and 305 after it.
  std::vector<Tag> tags = {{256, 4, width}, {257, 4, height}};
  if (bits_tag) tags.push_back({258, 3, bits});
  // What the tags claim, whatever the length of `pixels`. It holds for 8 and 16 bits; fewer than 8
  // would give 0.
  const uint32_t promised = width * height * (bits / 8);
  // 8 + 2 + 96 + 4 = 110. The sum needs 8 entries of 12 bytes, and both ways give 8: 2 + 1 + 5
  // with the bits tag, 2 + 5 + 1 without it. A tag added or removed must change this sum too.
  const uint32_t data_at = 8 + 2 + 12 * 8 + 4;  // header, then the directory with 7 or 8 tags
  for (Tag t : std::vector<Tag>{
           {259, 3, 1}, {262, 3, 1}, {273, 4, data_at}, {278, 4, height}, {279, 4, promised}})
    tags.push_back(t);
  if (!bits_tag) tags.push_back({305, 3, 0});  // Software, keeps the directory size
  std::string f = "II";
  put16(f, 42);
  put32(f, 8);
  put16(f, (uint16_t)tags.size());
  for (const Tag& t : tags) {
    put16(f, t.id);
    put16(f, t.type);
    put32(f, 1);
    // The value field is 4 bytes wide. A 16-bit value fills its first two and needs two zero bytes
    // behind it, or the following entries would shift.
    if (t.type == 3) {
      put16(f, (uint16_t)t.value);
      put16(f, 0);
    } else {
      put32(f, t.value);
    }
  }
  // Offset 0 says that no further directory follows. These 4 bytes are the last part counted in
  // data_at.
  put32(f, 0);
  return f + pixels;
}

// The data file `text` with the line `offset` lines below the line `name`
// replaced by `value`.
std::string with_line(const std::string& text, const std::string& name, int offset,
                      const std::string& value) {
  // The line breaks on both sides make the name match a whole line only. The name must be present:
  // a failed search would give 0 after the + 1, and lines would be counted from the start of the
  // text.
  size_t at = text.find("\n" + name + "\n") + 1;
  for (int i = 0; i < offset; i++) at = text.find('\n', at) + 1;
  // The old line break stays in the text. The replaced line must end in one, because substr throws
  // if the search finds none.
  const size_t end = text.find('\n', at);
  return text.substr(0, at) + value + text.substr(end);
}

// One run of the program and what it must leave behind. `dir` points to one of the test's two
// scratch folders, which live until the loop is done.
struct Case {
  const char* what;
  const ScratchDir* dir;
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string out;           // standard output must hold this, and so must the report file
  std::string err;           // standard error must end with this
  bool stdout_only = false;  // `out` goes to standard output alone
};

const char kQuit[] = "\nQUITTING! Complete Sine Target not imaged or Wrong Orientation.\n";
// Ends standard error in the runs that get through their report. Their input holds no answer to
// this question, and they end with status 1.
const char kNextImage[] = "\nProcess another image [y/n]?\t\n\n";

TEST(BadInput, EveryBadInputEndsWithItsMessageAndStatus) {
  ScratchDir sine_dir, bar_dir;
  const Generated sine = generate(sine_dir, {"--supersample", "1"});
  // The bar target needs its nonlinear table, because narrow.txt below replaces that table.
  const Generated bar = generate(bar_dir, {"--kind", "bar", "--nonlinear", "--supersample", "1"});
  ASSERT_EQ(sine.run.status, 0) << sine.run.err;
  ASSERT_EQ(bar.run.status, 0) << bar.run.err;
  const std::vector<std::string> sine_line = mtf_arguments(sine.truth), bar_line = mtf_arguments(bar.truth);
  // Broken images that claim the size of the real scan keep the corner points valid, so the run
  // gets as far as the pixel data.
  const int cols = (int)sine.truth.number("scan_size", 0),
            rows = (int)sine.truth.number("scan_size", 1);

  // The sine target's command line with other files or corners.
  auto sine_args = [&](const std::string& image, const std::string& data,
                       std::vector<std::string> corners = {}) {
    std::vector<std::string> a = sine_line;
    a[0] = image;
    a[1] = data;
    // Arguments 2 to 7 are the corners as column and row of upper left, upper right and lower
    // left. More than six values would overwrite the direction in argument 8.
    for (size_t i = 0; i < corners.size(); i++) a[2 + i] = corners[i];
    return a;
  };
  auto bar_args = [&](const std::string& data) {
    std::vector<std::string> a = bar_line;
    a[1] = data;
    return a;
  };

  // Images.
  TiffSpec gray, fp, rgb, bilevel, tiled;
  // Each of these specs departs from the plain gray one in a single property. Sample format 3 is
  // floating point, and photometric 2 further down is RGB.
  fp.bits = 32;
  fp.sample_format = 3;
  rgb.samples = 3;
  rgb.photometric = 2;
  bilevel.bits = 1;
  tiled.tiled = true;
  ASSERT_TRUE(write_tiff(sine_dir.file("gray.tif"), ramp_scan(8, 6), gray));
  ASSERT_TRUE(write_tiff(sine_dir.file("float.tif"), ramp_scan(8, 6), fp));
  ASSERT_TRUE(write_tiff(sine_dir.file("rgb.tif"), ramp_scan(8, 6), rgb));
  ASSERT_TRUE(write_tiff(sine_dir.file("bilevel.tif"), ramp_scan(8, 6), bilevel));
  ASSERT_TRUE(write_tiff(sine_dir.file("tiled.tif"), ramp_scan(8, 6), tiled));
  // Without its tag BitsPerSample defaults to 1, so 29 pixels take 4 bytes per row, while 8 bits
  // would need 29. That is the disagreement the expected message names.
  sine_dir.write("nobits.tif", strip_tiff(29, 40, 8, false, std::string(29 * 40, '\x80')));
  sine_dir.write("one.tif", strip_tiff(1, 1, 8, true, "\x80"));
  sine_dir.write("zero16.tif",
                 strip_tiff(cols, rows, 16, true, std::string((size_t)cols * rows * 2, '\0')));
  // Holds rows 0 to 99 of the promised height. The program reads row 132 first, so it fails there.
  sine_dir.write("short.tif", strip_tiff(cols, rows, 8, true, std::string(100 * cols, '\x80')));
  // 4 x 4 pixels of two bytes need 32 bytes, which the 8 x 4 ramp supplies; the maximum gray value
  // is what gets the file refused.
  sine_dir.write("deep.pgm", pgm_file("P5\n4 4\n65535\n", ramp_scan(8, 4)));
  // Holds rows 0 to 149, so row 132 can be read and the failure comes later, at row 150.
  sine_dir.write(
      "short.pgm",
      pgm_file("P5\n" + std::to_string(cols) + " " + std::to_string(rows) + "\n255\n", ramp_scan(cols, 150)));
  // 5000 bytes are far fewer than the header length of 999999 given in one case. The other case
  // using it is refused for its width of 0.
  sine_dir.write("flat.raw", std::string(5000, '\0'));

  // Target data files.
  const std::string sine_data = sine_dir.read("t.txt"), bar_data = bar_dir.read("t.txt");
  // The second line announces 2 patches, but the text ends after one.
  sine_dir.write("short.txt", "SN\n2\n60\n40\nw\nd\n0\n0\n10\n10\n0.1\n");
  sine_dir.write("mixed.txt",
                 "SN\n2\n60\n40\ns\ns\n0\n0\n10\n10\n0.5\n1\nb\nb\n20\n0\n5\n5\n0.9\n1\n");
  sine_dir.write("none.txt", "SN\n0\n76\n50\n");
  // Counted from the name line, offset 1 is the patch type, 2 a position, 6 the modulation and 7
  // the frequency. 1.5 lies outside the allowed 0 to 1.
  sine_dir.write("modulation.txt", with_line(sine_data, "S01", 6, "1.5000"));
  sine_dir.write("corners5.txt", with_line(sine_data, "D01", 1, "c"));
  sine_dir.write("kind.txt", with_line(sine_data, "S01", 1, "q"));
  // One patch is moved past one side of the image and another past the opposite side. The run must
  // still finish its report.
  sine_dir.write("outside.txt",
                 with_line(with_line(sine_data, "S01", 2, "500.0"), "S02", 2, "-300.0"));
  // Cuts the data file where its table begins and appends a table of two rows, covering only the
  // grays 100 to 150.
  bar_dir.write("narrow.txt",
                bar_data.substr(0, bar_data.find("\n0.0000 0.000\n") + 1) + "0.4 100\n0.6 150\n");
  bar_dir.write("lowfreq.txt", with_line(bar_data, "B01", 7, "0.000001"));
  // An earlier diagnostic image measured again: its own name is the one
  // option d would write.
  ASSERT_EQ(system(("cp '" + sine_dir.file("t.tif") + "' '" + sine_dir.file("abcdefgh_box.tif") +
                    "'")
                       .c_str()),
            0);
  std::vector<std::string> swapped_direction = sine_line;
  // Argument 8 follows the two file names and the six corner values. The wrong letter pairs the
  // image sides with the wrong target sides. With a side ratio of about 1.68, 500 ppi turns into
  // 842 one way and 297 the other. It is only a warning, and the run goes on.
  swapped_direction[8] = "V";

  const std::string density_error =
      "ERROR: All density patches show the same image gray; no tone curve can be fitted.";
  // The first input line answers the options question: empty for none, or p, g or d. Command lines
  // with the single argument "x" make the program ask for everything. In the 50 degree case the
  // upper edge runs 404.9 columns and 482.6 rows, a slope of 1.19.
  const std::vector<Case> cases = {
      // Image files.
      {"float TIFF", &sine_dir, sine_args("float.tif", "t.txt"), "\n", 255,
       "ERROR: Signed or float imagery. SampleFormat = 3\n", ""},
      {"RGB TIFF", &sine_dir, sine_args("rgb.tif", "t.txt"), "\n", 255,
       "ERROR: rgb.tif has 3 samples per pixel; convert it to a gray image first.\n", ""},
      {"1-bit TIFF", &sine_dir, sine_args("bilevel.tif", "t.txt"), "\n", 255,
       "ERROR: Cannot handle 1 BitsPerPixel TIFF format. Try 8 or 16.\n", ""},
      {"tiled TIFF", &sine_dir, sine_args("tiled.tif", "t.txt"), "\n", 255,
       "ERROR: tiled.tif is a tiled TIFF", ""},
      {"TIFF without BitsPerSample", &sine_dir, sine_args("nobits.tif", "t.txt"), "\n", 255,
       "ERROR: nobits.tif: its rows hold 4 bytes, but 29 pixels of 8 bits need 29; the file's "
       "tags do not agree.\n",
       ""},
      {"16-bit PGM", &sine_dir, sine_args("deep.pgm", "t.txt"), "\n", 255,
       "ERROR: deep.pgm: PGM with maximum gray value 65535; only 8-bit PGM", ""},
      // The first row the program reads is 132; a file cut short fails there
      // or, when it holds row 132, at its first missing row.
      {"TIFF shorter than its rows", &sine_dir, sine_args("short.tif", "t.txt"), "\n", 255, "",
       "Bad data read on imageline 132\n\n"},
      {"PGM shorter than its rows", &sine_dir, sine_args("short.pgm", "t.txt"), "\n", 255, "",
       "Bad data read on imageline 150\n\n"},
      {"raw header beyond the file", &sine_dir, sine_args("flat.raw", "t.txt"),
       "\n999999 " + std::to_string(cols) + " " + std::to_string(rows) + "\n", 255, "",
       "Bad data read on imageline 132\n\n"},
      {"raw image 0 pixels wide", &sine_dir, sine_args("flat.raw", "t.txt"),
       "\n0 0 " + std::to_string(rows) + "\n", 255,
       "ERROR: flat.raw: an image of 0 x 1185 pixels cannot be measured", ""},
      {"image missing", &sine_dir, sine_args("gone.tif", "t.txt"), "\n", 255, "",
       "\nCould not open gone.tif\nNo such file or directory\n\n"},
      {"image of 1 x 1", &sine_dir, sine_args("one.tif", "t.txt"), "\n", 255, kQuit, ""},
      {"16-bit image all 0", &sine_dir, sine_args("zero16.tif", "t.txt"), "\n", 255, density_error,
       ""},
      // Target data files.
      {"data file missing", &sine_dir, sine_args("t.tif", "gone.txt"), "\n", 255, "",
       "\nCould not open gone.txt\nNo such file or directory\n\n"},
      {"truncated data file", &sine_dir, sine_args("t.tif", "short.txt"), "\n", 255, "",
       "Short target data file!!\n"},
      {"bars mixed with sines", &sine_dir, sine_args("t.tif", "mixed.txt"), "\n", 255,
       "\n***  FATAL PROBLEM IN TARGET DATA FILE  ***\n"
       "Bar patches are combined with density or sine patches\n\n",
       "", true},
      {"unknown patch type", &sine_dir, sine_args("t.tif", "kind.txt"), "\n", 255,
       "***  FATAL PROBLEM IN TARGET DATA FILE  ***", "", true},
      {"five corner patches", &sine_dir, sine_args("t.tif", "corners5.txt"), "\n", 255,
       "If marking corner 'c' patches, there must be exactly 4\n\n", "", true},
      {"modulation above 1", &sine_dir, sine_args("t.tif", "modulation.txt"), "\n", 255,
       "ERROR: target modulation in datafile is outside allowed range [0,1]", ""},
      {"data file with 0 patches", &sine_dir, sine_args("t.tif", "none.txt"), "\n", 255,
       "STOP - all density patches in TgtDataFile have same density value", ""},
      {"patches outside the image", &sine_dir, sine_args("t.tif", "outside.txt"), "\n", 1,
       "  Measurements from patches (", kNextImage},
      {"bar gray outside the nonlinear table", &bar_dir, bar_args("narrow.txt"), "\n", 255, "",
       "beyond nonlinear range [100.000000,150.000000] \n"},
      {"bar pattern of near-zero frequency", &bar_dir, bar_args("lowfreq.txt"), "\n", 1,
       "End of Report for t.tif", kNextImage},
      // Corner points and geometry.
      {"corners far outside the image", &sine_dir,
       sine_args("t.tif", "t.txt", {"1e6", "1e6", "2e6", "1e6", "1e6", "2e6"}), "\n", 255, kQuit,
       ""},
      {"corners making the target huge", &sine_dir,
       sine_args("t.tif", "t.txt", {"-20000", "-20000", "30000", "-20000", "-20000", "30000"}),
       "\n", 255, kQuit, ""},
      {"corners making the target tiny", &sine_dir,
       sine_args("t.tif", "t.txt", {"217", "217", "218", "217", "217", "218"}), "\n", 255,
       "ERROR: The density patches give fewer than two distinct densities", ""},
      {"all corners in one point", &sine_dir,
       sine_args("t.tif", "t.txt", {"217", "217", "217", "217", "217", "217"}), "\n", 255, kQuit,
       ""},
      {"skew of 50 degrees", &sine_dir,
       sine_args("t.tif", "t.txt", {"600", "100", "1004.9", "582.6", "313.5", "340.4"}), "\n", 255,
       "ERROR:  S-curve Fit failed.", ""},
      {"diagnostic image name is the scan's", &sine_dir, sine_args("abcdefgh_box.tif", "t.txt"),
       "d\n", 1, "End of Report for abcdefgh_box.tif", kNextImage},
      {"direction letter wrong for the target", &sine_dir, swapped_direction, "\n", 1,
       "Corner points give 842 x 297 ppi, more than 5 % apart; check the corners and the direction "
       "(H/V)\n",
       kNextImage},
      // Operator answers no device can have.
      {"printer resolution beyond any printer", &sine_dir, sine_line, "p\n99999999999999999999\n",
       255, "",
       "The printer resolution must lie between 50 and 10000 ppi.\nEnter printer ppi: "
       "\nmtf: end of input while waiting for the printer resolution\n"},
      {"camera scale beyond any camera", &sine_dir, sine_line, "g\n1111111111111111111\n", 255,
       "",
       "The target-to-image scale (1.11111e+18) must lie between 0.001 and 1000.\n"
       "Enter: Lens FL (mm)  Target Distance (inches)\n"
       "       or\n       Scale Factor (TargetWidth/ImageWidth)\n"
       "\nmtf: end of input while waiting for the camera geometry\n"},
      // End of input.
      {"end of input at the image prompt",
       &sine_dir,
       {"x"},
       "\n",
       255,
       "",
       "\nmtf: end of input while waiting for the image file name\n"},
      {"end of input at the corners",
       &sine_dir,
       {"x"},
       "\ngray.tif\nt.txt\n12",
       255,
       "",
       "\nmtf: end of input while waiting for a corner row\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs share a folder. Without this, a run that writes no report would be judged by the report
    // of the run before it.
    std::remove(c.dir->file("MTFOUT.txt").c_str());
    const RunResult r = run_program_in(c.dir->path(), MTF_BINARY, c.args, c.input, 30);
    // ASSERT leaves the whole test at the first hang, so the remaining cases do not run. Status -1
    // stands for a run killed after the 30 seconds given above.
    ASSERT_NE(r.status, -1) << "killed: the run hung";
    ASSERT_NE(r.status, 86) << "sanitizer finding:\n" << r.err;
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    // An empty `out` would be found in any text, so the report is compared only when there is
    // something to find. With stdout_only the message must be absent from the report, not merely
    // optional.
    if (!c.out.empty()) {
      EXPECT_EQ(r.report.find(c.out) != std::string::npos, !c.stdout_only) << r.report;
    }
    // Guards the unsigned subtraction in the next check; a shorter text would make substr throw.
    ASSERT_GE(r.err.size(), c.err.size());
    EXPECT_EQ(r.err.substr(r.err.size() - c.err.size()), c.err);
  }
}

}  // namespace
