// The operator's inputs through the real program: generated sine and bar
// targets given interactively and on the command line reach the report
// header; bad images and data files end the run with their message and
// status -1, and so does end of input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/operator_answers.h"
#include "e2e/test_images.h"
#include "tools/generated_target.h"

namespace {

// The header lines that come from the inputs, in order.
void expect_lines_in_order(const std::string& text, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
    at = found + line.size();
  }
}

TEST(OperatorInputs, InteractiveSineTargetReachesTheHeader) {
  ScratchDir dir;
  const Generated t = generate(dir, {"--bits", "16", "--compression", "lzw", "--supersample", "1"});
  const RunResult r =
      run_program_in(dir.path(), MTF_BINARY, {"x"}, "\n" + operator_answers(t) + "n\n");
  EXPECT_EQ(r.status, 1) << r.err;
  expect_lines_in_order(r.out, {
                                   "Target Serial Number is:\tMTFGEN-S1\n",
                                   "Image input file name = \tt.tif\n",
                                   "Data input file name = \t\tt.txt\n",
                                   "Upper Left Col =\t\t217.61\tUpper Left Row =\t217.61\n",
                                   "Upper Right Col =\t\t1477.45\tUpper Right Row =\t217.61\n",
                                   "Lower Left Col =\t\t217.61\tLower Left Row =\t965.642\n",
                                   "\nInput image columns = 1697, rows = 1185\n",
                                   "MTF direction = \tHorizontal\n",
                               });
  EXPECT_NE(r.report.find("Target Serial Number is:\tMTFGEN-S1\n"), std::string::npos);
  EXPECT_NE(r.err.find("  upper right corner of LOWER LEFT PATCH:\t"), std::string::npos);
}

TEST(OperatorInputs, InteractiveBarTargetShowsTheUprightDescription) {
  ScratchDir dir;
  const Generated t = generate(dir, {"--kind", "bar", "--rotate", "180", "--supersample", "1"});
  ASSERT_EQ(command_line(t).back(), "1");
  // A wrong rotation first: asked again.
  std::string answers = operator_answers(t);
  answers.insert(answers.size() - 2, "7\n");
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, {"x"}, "\n" + answers + "n\n");
  EXPECT_EQ(r.status, 1) << r.err;
  expect_lines_in_order(
      r.err, {"Enter bar measurement direction,  H  or  V : \t", "\n## Upright: bar patterns",
              "1 \trotated 180 deg\n", "Enter target orientation (0,9,-9,1): \t"});
  expect_lines_in_order(
      r.out, {"Target Serial Number is:\tMTFGEN-B1\n", "\nInput coordinates of target image:\n",
              "MTF direction = \tHorizontal \tTarget Orientation \t180 deg\n"});
}

TEST(OperatorInputs, StreamlinedPgmAndRawImages) {
  ScratchDir dir;
  const Generated pgm =
      generate(dir, {"--kind", "bar", "--format", "pgm", "--rotate", "90", "--supersample", "1"});
  const RunResult p = run_program_in(dir.path(), MTF_BINARY, command_line(pgm), "\nn\n");
  EXPECT_EQ(p.status, 1) << p.err;
  expect_lines_in_order(p.out, {"Image input file name = \tt.pgm\n",
                                "\nHdr, Cols, Rows of input image = 28, 653, 828\n",
                                "MTF direction = \tVertical \tTarget Orientation \t90 deg\n"});
  EXPECT_EQ(p.err.find("Enter image filename"), std::string::npos) << "streamlined: not asked";

  ScratchDir raw_dir;
  const Generated raw =
      generate(raw_dir, {"--format", "raw", "--raw-header", "64", "--supersample", "1"});
  const RunResult r =
      run_program_in(raw_dir.path(), MTF_BINARY, command_line(raw), "\n64 1697 1185\nn\n");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Image file is not in TIFF or PGM format\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nHdr, Cols, Rows of input image = 64, 1697, 1185\n"), std::string::npos)
      << r.out;
}

// Bad inputs through the whole program: each gets its message and status -1,
// none crashes or hangs.
TEST(OperatorInputs, BadInputsEndTheRunWithTheirMessage) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string out;  // the end of standard output; also in the report when `reported`
    std::string err;  // the end of standard error
    bool reported;
  };
  const std::vector<std::string> corners = {"1", "2", "3", "4", "5", "6", "H"};
  auto streamlined = [&](const char* image, const char* data) {
    std::vector<std::string> args = {image, data};
    args.insert(args.end(), corners.begin(), corners.end());
    return args;
  };
  const std::vector<Case> cases = {
      {"float TIFF", streamlined("float.tif", "t.txt"), "\n",
       "ERROR: Signed or float imagery. SampleFormat = 3\n", "", true},
      {"RGB TIFF", streamlined("rgb.tif", "t.txt"), "\n",
       "ERROR: rgb.tif has 3 samples per pixel; convert it to a gray image first.\n", "", true},
      {"image missing", streamlined("gone.tif", "t.txt"), "\n", "",
       "\nCould not open gone.tif\nNo such file or directory\n\n", false},
      {"data file missing", streamlined("gray.tif", "gone.txt"), "\n", "",
       "\nCould not open gone.txt\nNo such file or directory\n\n", false},
      {"truncated data file", streamlined("gray.tif", "short.txt"), "\n", "",
       "Short target data file!!\n", false},
      {"bars mixed with sines", streamlined("gray.tif", "mixed.txt"), "\n",
       "\n***  FATAL PROBLEM IN TARGET DATA FILE  ***\n"
       "Bar patches are combined with density or sine patches\n\n",
       "", false},
      {"end of input at the image prompt",
       {"x"},
       "\n",
       "",
       "\nmtf: end of input while waiting for the image file name\n",
       false},
      {"end of input at the corners",
       {"x"},
       "\ngray.tif\nt.txt\n12",
       "",
       "\nmtf: end of input while waiting for a corner row\n",
       false},
  };
  ScratchDir dir;
  TiffSpec gray, fp, rgb;
  fp.bits = 32;
  fp.sample_format = 3;
  rgb.samples = 3;
  rgb.photometric = 2;
  ASSERT_TRUE(write_tiff(dir.file("gray.tif"), gray));
  ASSERT_TRUE(write_tiff(dir.file("float.tif"), fp));
  ASSERT_TRUE(write_tiff(dir.file("rgb.tif"), rgb));
  dir.write("t.txt", "SN\n2\n60\n40\nw\nd\n0\n0\n10\n10\n0.1\nk\nd\n50\n30\n10\n10\n1.5\n");
  dir.write("short.txt", "SN\n2\n60\n40\nw\nd\n0\n0\n10\n10\n0.1\n");
  dir.write("mixed.txt", "SN\n2\n60\n40\ns\ns\n0\n0\n10\n10\n0.5\n1\nb\nb\n20\n0\n5\n5\n0.9\n1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir.file("MTFOUT.txt").c_str());
    const RunResult r = run_program_in(dir.path(), MTF_BINARY, c.args, c.input);
    EXPECT_EQ(r.status, 255);
    EXPECT_GE(r.out.size(), c.out.size());
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.out.size())), c.out);
    EXPECT_GE(r.err.size(), c.err.size());
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), c.err.size())), c.err);
    EXPECT_EQ(r.report, c.reported ? c.out : "");
  }
}

}  // namespace
