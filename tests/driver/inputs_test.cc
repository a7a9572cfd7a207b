// The operator's inputs: the prompts in their order, the answer forms of
// corners, direction, rotation, printer and camera, streamlined mode, and
// end of input at every prompt.
#include "driver/inputs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/run_state.h"
#include "support/child_run.h"
#include "support/test_images.h"

namespace {

// Feeds scripted operator answers to get_args and checks both the values it leaves in the run
// state and the text it writes to standard error. An Inputs object writes an image and two target
// data files to a scratch folder. Its run() starts a child there, which resets the global run
// state, applies the test's setup, calls get_args and prints the resulting values on one fixed
// line. The tests compare that line whole or in part. Status 0 means get_args returned; 255 is
// expected where it ends the program, at end of input or on a missing file in streamlined mode.
const char kSineData[] =
    "SN-77\n3\n60\n40\n"
    "w\nd\n0\n0\n10\n10\n0.1\n"
    "k\nd\n50\n30\n10\n10\n1.5\n"
    "s\ns\n15\n5\n30\n10\n0.5\n2\n";
// The two "##" lines are shown to the operator before the orientation question; the line with a
// single "#" does not appear in the expected prompts.
const char kBarData[] =
    "SN-B\n# the upright target:\n## bars first\n## label at the bottom\n1\n50\n30\n"
    "b\nb\n5\n5\n8\n20\n0.9\n2\n";

// A folder with an 8 x 6 TIFF "img.tif" and the two data files.
struct Inputs {
  Inputs() {
    // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function and do not
    // compile in a constructor.
    EXPECT_TRUE(write_tiff(dir.file("img.tif"), ramp_scan(8, 6)));
    dir.write("sine.txt", kSineData);
    dir.write("bar.txt", kBarData);
  }
  // Runs get_args in a child after `setup` and prints the values it set.
  RunResult run(
      const std::string& input, const std::function<void()>& setup = [] {}) {
    // get_args can end the whole process, so it runs in a child; its end then arrives as a status
    // in the result and the test program goes on.
    return run_in_child(
        dir,
        [setup] {
          // The order matters: the reset comes first and setup last, so that values from setup
          // replace the defaults.
          reset_run_state();
          // Runs that never ask for a printer resolution must hand this value through, which shows
          // as "ppi 500" in the printed line.
          rs.g_printer_ppi = 500;
          setup();
          // These take further results of get_args, which the printed line leaves out.
          TIFF* tif = nullptr;
          unsigned white = 0, black = 0, lowfreq = 0;
          get_args(rs.image_filename, rs.data_filename, &tif, &white, &black, &lowfreq);
          // Corners print in the order upper left, upper right, lower left, column before row.
          // With %g an answer of 820 prints as 820 and 2.5 as 2.5, so the expected texts need no
          // padding zeros.
          printf("%s %s %ux%u | %g,%g %g,%g %g,%g | dir %d rot %d | ppi %u | scale %g fl %g d %g",
                 rs.image_filename, rs.data_filename, rs.g_scan_cols, rs.g_scan_rows,
                 rs.g_input_test_pattern_xul, rs.g_input_test_pattern_yul,
                 rs.g_input_test_pattern_xur, rs.g_input_test_pattern_yur,
                 rs.g_input_test_pattern_xll, rs.g_input_test_pattern_yll, rs.g_scan_orient,
                 rs.g_upright, rs.g_printer_ppi, rs.g_obj_img_scale, rs.g_FL, rs.g_target_distance);
        },
        input);
  }
  ScratchDir dir;
};

// The prompts are compared character by character, so the blanks and the tab at the end count.
const std::string kImagePrompt = "\n\n Enter image filename:   \t";
const std::string kDataPrompt = "Enter target data filename:   \t";
const std::string kReference =
    "\n     (ref: col,row = 0,0 at upper left corner of ENTIRE image,\n"
    "     cols increase left to right, rows increase top to bottom.)\n";

std::string repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; i++) text += line;
  return text;
}

TEST(GetArgs, InteractiveSineTargetShowsEveryPromptInOrder) {
  Inputs in;
  // The three corner lines use a blank, a comma, and a comma with a blank between the numbers; all
  // three forms must be read alike.
  RunResult r = in.run("img.tif\nsine.txt\n820 345\n10,20\n1.5, 2.5\nh\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "img.tif sine.txt 8x6 | 820,345 10,20 1.5,2.5 | dir 0 rot 0 | ppi 500 | "
            "scale 1 fl 0 d 0");
  const std::string bars = " |||| |  |  | | |||| |  |  | | |||| \n";
  const std::string line = "     ______________________ \n";
  // Standard error holds only what the program writes, not the answers, so prompts answered on
  // separate lines follow each other here without a line break.
  const std::string want =
      kImagePrompt + kDataPrompt + kReference +
      "\n Enter Col, Row for each of 3 gray patch corners:\n"
      "  lower right corner of the UPPER LEFT PATCH:\t"
      "  lower left corner of UPPER RIGHT PATCH:\t"
      "  upper right corner of LOWER LEFT PATCH:\t" +
      repeat(" \n", 2) + repeat(bars, 2) + " |||| |  |  | | |||| |  |  | | ||||        H\n" +
      repeat(bars, 3) + repeat(" \n", 2) + repeat(line, 4) + " \n" + line + repeat(" \n", 2) +
      "     ______________________              V\n" + repeat(" \n", 2) + line + " \n" +
      repeat(line, 4) + " \n" + "Enter direction of sine wave,  H  or  V : \t" + " \n";
  // The whole text is compared, so an extra, missing or reordered prompt fails the test.
  EXPECT_EQ(r.err, want);
}

TEST(GetArgs, BarTargetShowsItsUprightDescriptionAndAsksTheRotationAgain) {
  Inputs in;
  // The orientation gets 7, which is not among 0, 9, -9 and 1, then a word, then -9. The first two
  // answers each bring the short prompt again, hence the repeat of 2 below, and -9 is stored as
  // -90.
  RunResult r = in.run("img.tif\nbar.txt\n1 2\n3 4\n5 6\nV\n7\nup\n-9\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "img.tif bar.txt 8x6 | 1,2 3,4 5,6 | dir 1 rot -90 | ppi 500 | "
            "scale 1 fl 0 d 0");
  const std::string bars = "        | | | | | \n";
  const std::string line = "     ________________ \n";
  const std::string want =
      kImagePrompt + kDataPrompt + kReference +
      "\n Enter Col, Row for each of 3 target corners:\n"
      "  upper left corner:\t  upper right corner:\t  lower left corner:\t" +
      repeat(" \n", 2) + repeat(bars, 3) + "        | | | | |                  H\n" +
      repeat(bars, 3) + repeat(" \n", 2) + repeat(line, 2) +
      "     ________________              V\n" + repeat(line, 2) + " \n" +
      "Enter bar measurement direction,  H  or  V : \t" +
      "\n## bars first\n## label at the bottom\n" +
      "Enter target orientation (0,9,-9,1): \n0 \tupright target\n9 \trotated 90 deg clockwise\n"
      "-9 \trotated 90 deg counterclockwise\n1 \trotated 180 deg\n" +
      repeat("Enter target orientation (0,9,-9,1): \t", 2) + " \n";
  EXPECT_EQ(r.err, want);
}

TEST(GetArgs, AnswerForms) {
  struct Case {
    const char* answers;  // corners, direction and rotation of the bar target
    const char* want;
  };
  // A minus sign counts only at the start of a pair: "820,-5" gives 820 and 5, while "-1,-1" gives
  // -1 and 1. Text between two numbers is passed over, but "abc" or 1e99 in first place gives 0.
  // Only a lone h or H means direction 0; "horizontal" and x give 1. In the last case one line
  // answers all prompts, and 99999999999 is rejected as an orientation before -9 is taken.
  const Case cases[] = {
      {"820,-5\n0 0\n0 0\nx\n1\n", "820,5 0,0 0,0 | dir 1 rot 180"},  // the sign is a separator
      {"820 ; 345\n.5 abc 7\n-1,-1\nh\n9\n", "820,345 0.5,7 -1,1 | dir 0 rot 90"},
      {"abc 300\n1e99 1\n2 3\nhorizontal\n0\n", "0,300 0,1 2,3 | dir 1 rot 0"},
      {"1 2 3 4 5 6 H 99999999999 -9", "1,2 3,4 5,6 | dir 0 rot -90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Inputs in;
    RunResult r = in.run(std::string("img.tif\nbar.txt\n") + c.answers);
    EXPECT_EQ(r.status, 0) << r.err;
    // The wanted text covers just corners, direction and rotation, so it is searched for within
    // the printed line.
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
  }
}

TEST(GetArgs, PrinterResolutionIsAskedBeforeTheDataFile) {
  Inputs in;
  // Four answers meet four prompts: 0 and 20000 bring the range line, "many" brings only the
  // prompt again, and 1000 is accepted.
  RunResult r = in.run("img.tif\n0\nmany\n20000\n1000\nsine.txt\n1 1\n2 2\n3 3\nh\n",
                       [] { rs.g_printer = 1; });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("| ppi 1000 |"), std::string::npos) << r.out;
  // No number is asked again; a number outside any printer's range is
  // asked again with a line that gives the range.
  const std::string range = "The printer resolution must lie between 50 and 10000 ppi.\n";
  const std::string asked =
      "printer ppi = \n    (digital target width in pixels) / (printed target width in inches) \n" +
      std::string("Enter printer ppi: ") + range + repeat("Enter printer ppi: ", 2) + range +
      "Enter printer ppi: " + " \n" + kDataPrompt;
  // Position 0 pins the order: image prompt, the whole resolution dialogue, then the data file
  // prompt.
  EXPECT_EQ(r.err.find(kImagePrompt + asked), 0u) << r.err;
}

TEST(GetArgs, CameraGeometry) {
  const std::string prompt =
      "Enter: Lens FL (mm)  Target Distance (inches)\n       or\n       Scale Factor "
      "(TargetWidth/ImageWidth)\n";
  // The scale is passed as text because the message shows it in short form, for example 2.54e+06.
  auto out_of_range = [](const char* scale) {
    return std::string("The target-to-image scale (") + scale +
           ") must lie between 0.001 and 1000.\n";
  };
  struct Case {
    const char* answer;
    const char* want;
    std::string asked;  // standard error after the direction prompt, up to the closing line
  };
  // Two numbers are focal length and distance: 120 inches are 3048 mm, and 3048 / 50 - 1 = 59.96.
  // One number is the scale itself and leaves both others 0. For "1 100000" the same sum gives
  // 2539999, beyond the limit of 1000, while 0.001 lies on the lower limit and is accepted. Text
  // after a usable number is dropped with its line, so the 7 in the last case is never used.
  const Case cases[] = {
      {"50 120\n", "scale 59.96 fl 50 d 120", prompt},
      {"12.5\n", "scale 12.5 fl 0 d 0", prompt},
      {"\n\n12.5\n", "scale 12.5 fl 0 d 0", prompt},  // empty lines are passed over
      // Lines without a usable value ask again; scales no set-up has say so.
      {"none\n0 120\n-3\n4\n", "scale 4 fl 0 d 0", repeat(prompt, 3) + out_of_range("-3") + prompt},
      {"5000\n1 100000\n0.0005\n0.001\n", "scale 0.001 fl 0 d 0",
       prompt + out_of_range("5000") + prompt + out_of_range("2.54e+06") + prompt +
           out_of_range("0.0005") + prompt},
      {"2.5 and a remark far too long\n7\n", "scale 2.5 fl 0 d 0", prompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Inputs in;
    RunResult r = in.run(std::string("img.tif\nsine.txt\n1 1\n2 2\n3 3\nh\n") + c.answer,
                         [] { rs.g_digital_camera = 1; });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
    // The tail starts inside the direction prompt, so nothing unexpected can stand between that
    // prompt and the camera dialogue.
    const std::string tail = "H  or  V : \t \n" + c.asked + " \n";
    // The sizes are unsigned: with a shorter text the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
  }
}

TEST(GetArgs, AsksAgainForFilesThatCannotBeOpened) {
  Inputs in;
  // Ten characters more than the size of the name buffer, so the name cannot be stored and must be
  // refused before an open is tried.
  const std::string long_name(kPathSize + 10, 'a');
  RunResult r = in.run("missing.tif\n" + long_name +
                       "\nimg.tif\nnothere.txt\nsine.txt\n"
                       "1 1\n2 2\n3 3\nh\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // rfind with start position 0 tests whether the line begins with this text.
  EXPECT_EQ(r.out.rfind("img.tif sine.txt 8x6", 0), 0u) << r.out;
  EXPECT_NE(
      r.err.find("\nCould not open missing.tif\nNo such file or directory\n\n" + kImagePrompt +
                 "\nCould not open the file: its name is longer than 4095 "
                 "characters\n\n" +
                 kImagePrompt),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(kDataPrompt + "\nCould not open nothere.txt\nNo such file or directory\n\n" +
                       kDataPrompt),
            std::string::npos);
}

// Puts the run state in the form a full command line leaves: file names, direction and rotation
// are set. Only the first corner column is nonzero, so the printed corners read 4,0 0,0 0,0.
void streamline(const char* image, const char* data) {
  rs.g_streamline_args = 1;
  snprintf(rs.image_filename, kPathSize, "%s", image);
  snprintf(rs.data_filename, kPathSize, "%s", data);
  rs.g_input_test_pattern_xul = 4;
  rs.g_scan_orient = 1;
  rs.g_upright = 90;
}

TEST(GetArgs, StreamlinedModeAsksNothingTheCommandLineAnswered) {
  Inputs in;
  // With empty input a prompt would meet end of input and give status 255, so status 0 shows that
  // nothing was asked.
  RunResult r = in.run("", [] { streamline("img.tif", "bar.txt"); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "img.tif bar.txt 8x6 | 4,0 0,0 0,0 | dir 1 rot 90 | ppi 500 | scale 1 fl 0 d 0");
  EXPECT_EQ(r.err, " \n");
}

TEST(GetArgs, StreamlinedModeStillAsksForRawGeometryAndPrinterResolution) {
  Inputs in;
  // 100 bytes match the answer "0 10 10" below: no header and 10 x 10 pixels of one byte.
  in.dir.write("scan.raw", std::string(100, '\x80'));
  RunResult r = in.run("0 10 10\n600\n", [] {
    streamline("scan.raw", "sine.txt");
    rs.g_printer = 1;
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("10x10"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ppi 600"), std::string::npos);
  EXPECT_NE(r.err.find("Enter image header bytes, pixel width, pixel height:\t"),
            std::string::npos);
}

TEST(GetArgs, StreamlinedModeEndsOnAFileThatCannotBeOpened) {
  struct Case {
    const char* image;
    const char* data;
    const char* err;
  };
  // In the second case the image opens and the data file fails, so both opening steps are covered.
  const Case cases[] = {
      {"gone.pgm", "sine.txt", "\nCould not open gone.pgm\nNo such file or directory\n\n"},
      {"img.tif", "gone.txt", "\nCould not open gone.txt\nNo such file or directory\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    Inputs in;
    RunResult r = in.run("", [c] { streamline(c.image, c.data); });
    EXPECT_EQ(r.status, 255);
    // The error message is the entire output: streamlined mode neither repeats the question nor
    // writes the closing line.
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(GetArgs, EndOfInputAtAnyPromptEndsTheProgram) {
  struct Case {
    const char* input;
    const char* waiting_for;
    bool printer, camera;
  };
  // Each input stops just before the answer named beside it. The same "img.tif" leads to the data
  // file name or, for a printer, to the resolution. A sine target goes from direction straight to
  // the camera question, since only the bar target is asked for its orientation. The "1" without a
  // line end still counts as a column, and the refused orientation 4 and the empty line after
  // "none" must not loop forever.
  const Case cases[] = {
      {"", "the image file name", false, false},
      {"img.tif\n", "the target data file name", false, false},
      {"img.tif\n", "the printer resolution", true, false},
      {"img.tif\n0\n", "the printer resolution", true, false},
      {"img.tif\nsine.txt\n", "a corner column", false, false},
      {"img.tif\nsine.txt\n1", "a corner row", false, false},
      {"img.tif\nsine.txt\n1 2\n3 4\n5 6\n", "the measurement direction", false, false},
      {"img.tif\nbar.txt\n1 2\n3 4\n5 6\nh\n", "the target orientation", false, false},
      {"img.tif\nbar.txt\n1 2\n3 4\n5 6\nh\n4\n", "the target orientation", false, false},
      {"img.tif\nsine.txt\n1 2\n3 4\n5 6\nh\n", "the camera geometry", false, true},
      {"img.tif\nsine.txt\n1 2\n3 4\n5 6\nh\nnone\n\n", "the camera geometry", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + std::string(" / ") + c.waiting_for);
    Inputs in;
    RunResult r = in.run(c.input, [c] {
      rs.g_printer = c.printer;
      rs.g_digital_camera = c.camera;
    });
    EXPECT_EQ(r.status, 255);
    // The message starts with a line break because the prompt before it may have left its line
    // open.
    const std::string tail =
        std::string("\nmtf: end of input while waiting for ") + c.waiting_for + "\n";
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
  }
}

}  // namespace
