// The report header from a prepared run state.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "base/run_state.h"
#include "driver/report_header.h"
#include "support/report_capture.h"

// Checks the text print_header writes for a run state filled in by hand, without reading an image
// or a data file. SetUp prepares a complete default state before each test, and a test then
// changes only the fields it is about. header() captures the output, splits off the first line,
// which holds the changing date, and returns the rest for comparison. It must therefore be called
// before date_line_ is read.
class HeaderTest : public testing::Test {
 protected:
  // An upright 500 ppi sine target in a TIFF image, measured horizontally.
  void SetUp() override {
    reset_run_state();
    strcpy(rs.g_serial_number, "SN-0042");
    // 101.5 and 1890.25 have exact float values and at most six digits, so they appear unrounded
    // in the header.
    rs.g_input_test_pattern_xul = 101.5f;
    rs.g_input_test_pattern_yul = 88;
    rs.g_input_test_pattern_xur = 1890.25f;
    rs.g_input_test_pattern_yur = 90;
    rs.g_input_test_pattern_xll = 99;
    rs.g_input_test_pattern_yll = 1210;
    rs.g_scan_cols = 2000;
    rs.g_scan_rows = 1400;
    // The header shows three decimals: 500.1234 is cut to 500.123 and 498.5 is filled up to
    // 498.500.
    rs.g_ppi_horz = 500.1234;
    rs.g_ppi_vert = 498.5;
    // Skews are kept in radians and printed in degrees: 0.01 x 180 / pi = 0.573. The average is
    // negative on purpose, because the header prints its absolute value.
    rs.g_skew_horz = 0.01;    // 0.573 degrees
    rs.g_skew_vert = -0.002;  // -0.115 degrees
    rs.g_skew_avg = -0.006;   // |avg| 0.344 degrees
    rs.g_obj_img_scale = 1.0;
  }
  // The header without its date line, which is checked on its own.
  std::string header(int direction) {
    ReportCapture capture(ReportCapture::Stdout::kCapture);
    print_header("scan.tif", "target.dat", direction);
    const std::string out = capture.finish();
    // If the output had no line break, eol + 1 would wrap to 0: the date line would be empty and
    // the whole text returned.
    const size_t eol = out.find('\n');
    date_line_ = out.substr(0, eol + 1);
    return out.substr(eol + 1);
  }
  std::string date_line_;
};

TEST_F(HeaderTest, SineTargetMeasuredHorizontally) {
  EXPECT_EQ(header(0),
            "Target Serial Number is:\tSN-0042\n"
            "Image input file name = \tscan.tif\n"
            "Data input file name = \t\ttarget.dat\n"
            "\nInput coordinates of inner corners of target image:\n"
            "Upper Left Col =\t\t101.5\tUpper Left Row =\t88\n"
            "Upper Right Col =\t\t1890.25\tUpper Right Row =\t90\n"
            "Lower Left Col =\t\t99\tLower Left Row =\t1210\n"
            "\nInput image columns = 2000, rows = 1400\n"
            "MTF direction = \tHorizontal\n"
            "Scanner resolution (pixels per inch):\tHORZ = 500.123\tVERT = 498.500\n"
            "Target Skew Angle:  HORZ = 0.573  VERT = -0.115   |avg.skew| = 0.344 degrees\n"
            "\n");
  // regex_match must cover the complete line. The day may start with a blank, as in " 5".
  EXPECT_TRUE(std::regex_match(
      date_line_,
      std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}\tv6\\.6\n")))
      << date_line_;
}

TEST_F(HeaderTest, VerticalMeasurementKeepsLabelsOnTheScanAxes) {
  const std::string out = header(1);
  EXPECT_NE(out.find("MTF direction = \tVertical\n"), std::string::npos);
  // The fields named horz belong to the measuring direction. With direction 1 the value 500.123
  // from g_ppi_horz therefore stands under VERT, and the skews change places in the same way.
  EXPECT_NE(out.find("HORZ = 498.500\tVERT = 500.123\n"), std::string::npos) << out;
  EXPECT_NE(out.find("HORZ = -0.115  VERT = 0.573   |avg.skew| = 0.344 degrees\n"),
            std::string::npos)
      << out;
}

TEST_F(HeaderTest, FailedCornerRefinementIsMarkedOnceExplained) {
  rs.g_refine_corners = 1;
  rs.g_UR_auto_crnr_err = 1;
  rs.g_LL_auto_crnr_err = 1;
  const std::string out = header(0);
  // The text runs unbroken from the heading to the next section, so the upper left corner must
  // carry no mark and the explanation must appear a single time after two failures.
  EXPECT_NE(out.find("\nInput coordinates of inner corners of target image:(auto computed)\n"
                     "Upper Left Col =\t\t101.5\tUpper Left Row =\t88\n"
                     "Upper Right Col =\t\t1890.25\tUpper Right Row =\t90 [*]\n"
                     "Lower Left Col =\t\t99\tLower Left Row =\t1210 [*]\n"
                     " [*] auto corner refinement failed for this corner, orig data used instead\n"
                     "\nInput image columns"),
            std::string::npos)
      << out;
}

TEST_F(HeaderTest, BarTargetInPgmWithNonlinearTable) {
  rs.g_bartarget = 1;
  rs.g_nonlinear = 1;
  rs.g_refine_corners = 1;  // refinement applies to sine targets only
  rs.g_upright = -90;
  rs.g_scan_image_file_id = 5;
  rs.g_scan_header = 15;
  const std::string out = header(0);
  // The heading lacks both "inner corners" and "(auto computed)", although refinement is switched
  // on.
  EXPECT_NE(out.find("\nInput coordinates of target image:\nUpper Left"), std::string::npos) << out;
  EXPECT_NE(out.find("\nHdr, Cols, Rows of input image = 15, 2000, 1400\n"
                     "MTF direction = \tHorizontal \tTarget Orientation \t-90 deg\n"),
            std::string::npos)
      << out;
  // The nonlinear line follows the skew line directly and is the last before the closing blank
  // line.
  const std::string tail = "degrees\nNonLinear  I/O curve applied\n\n";
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST_F(HeaderTest, PrinterAndCameraLines) {
  struct Case {
    const char* what;
    bool printer, camera;
    double focal_length;
    const char* want;  // the lines between the direction and the skew
  };
  // A camera gets a scale line in place of the resolutions: 12.34 prints as 12.3, 35.126 as 35.13
  // and 48.31 as 48.3. A focal length of 0 leaves the brackets empty, even though a distance is
  // set.
  const Case cases[] = {
      {"printer", true, false, 0,
       "Printer resolution (pixels per inch):\t600 (user input)\n"
       "Scanner resolution (pixels per inch):\tHORZ = 500.123\tVERT = 498.500\n"},
      {"camera with scale factor", false, true, 0, "Target-to-image scale: 12.3 ()\n"},
      {"camera with lens geometry", false, true, 35.126,
       "Target-to-image scale: 12.3 (FL=35.13 mm   Distance=48.3 inches)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases share one run state, so each pass sets all the fields that differ and leaves nothing
    // over from the case before.
    rs.g_printer = c.printer;
    rs.g_printer_ppi = 600;
    rs.g_digital_camera = c.camera;
    rs.g_obj_img_scale = 12.34;
    rs.g_FL = c.focal_length;
    rs.g_target_distance = 48.31;
    const std::string out = header(0);
    const std::string from = "MTF direction = \tHorizontal\n", to = "Target Skew Angle:";
    // Cuts out just the lines between direction and skew; comparing them whole also shows that no
    // scanner line appears for a camera.
    const size_t begin = out.find(from) + from.size();
    EXPECT_EQ(out.substr(begin, out.find(to) - begin), c.want);
  }
}
