// The operator's inputs through the real program: generated sine and bar
// targets given interactively and on the command line reach the report
// header. Bad inputs are in bad_input_test.cc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "e2e/operator_answers.h"
#include "support/mtf_arguments.h"
#include "support/generated_target.h"

namespace {

// The header lines that come from the inputs, in order.
void expect_lines_in_order(const std::string& text, const std::vector<std::string>& lines) {
  // Each search starts where the previous match ended, so a line listed twice needs two
  // occurrences, while other text may stand between matches. A failed ASSERT leaves only this
  // helper; the calling test runs on.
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
  // The input is an empty line for no run options, then the target's answers, then "n" to decline
  // another image. The single argument "x" is too few for a streamlined run, so every input is
  // asked for.
  const RunResult r =
      run_program_in(dir.path(), MTF_BINARY, {"x"}, "\n" + operator_answers(t) + "n\n");
  // Status 1 is the program's normal end; fatal errors give 255.
  EXPECT_EQ(r.status, 1) << r.err;
  // The serial number and the image size are not among the typed answers, so these lines also show
  // that the data file and the image were read.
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
  // Prompts go to standard error, which keeps them out of the report on standard output.
  EXPECT_NE(r.err.find("  upper right corner of LOWER LEFT PATCH:\t"), std::string::npos);
}

TEST(OperatorInputs, InteractiveBarTargetShowsTheUprightDescription) {
  ScratchDir dir;
  const Generated t = generate(dir, {"--kind", "bar", "--rotate", "180", "--supersample", "1"});
  // The insertion below relies on the rotation answer being one character long.
  ASSERT_EQ(mtf_arguments(t.truth).back(), "1");
  // A wrong rotation first: asked again.
  std::string answers = operator_answers(t);
  // The answers end in "1\n", so size() - 2 is where that last answer starts: "...1\n" becomes
  // "...7\n1\n", and the 7 is read first.
  answers.insert(answers.size() - 2, "7\n");
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, {"x"}, "\n" + answers + "n\n");
  EXPECT_EQ(r.status, 1) << r.err;
  expect_lines_in_order(
      r.err, {"Enter bar measurement direction,  H  or  V : \t", "\n## Upright: bar patterns",
              "1 \trotated 180 deg\n", "Enter target orientation (0,9,-9,1): \t"});
  // The 180 degrees here show that the run took the second answer, 1, and not the 7.
  expect_lines_in_order(
      r.out, {"Target Serial Number is:\tMTFGEN-B1\n", "\nInput coordinates of target image:\n",
              "MTF direction = \tHorizontal \tTarget Orientation \t180 deg\n"});
}

TEST(OperatorInputs, StreamlinedPgmAndRawImages) {
  ScratchDir dir;
  const Generated pgm =
      generate(dir, {"--kind", "bar", "--format", "pgm", "--rotate", "90", "--supersample", "1"});
  // With all target inputs on the command line, standard input holds just the empty options line
  // and the final "n".
  const RunResult p = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(pgm.truth), "\nn\n");
  EXPECT_EQ(p.status, 1) << p.err;
  expect_lines_in_order(p.out, {"Image input file name = \tt.pgm\n",
                                "\nHdr, Cols, Rows of input image = 28, 653, 828\n",
                                "MTF direction = \tVertical \tTarget Orientation \t90 deg\n"});
  EXPECT_EQ(p.err.find("Enter image filename"), std::string::npos) << "streamlined: not asked";

  // A folder of its own keeps this run's image, data file and MTFOUT.txt apart from those of the
  // PGM run.
  ScratchDir raw_dir;
  const Generated raw =
      generate(raw_dir, {"--format", "raw", "--raw-header", "64", "--supersample", "1"});
  // A raw image does not state its layout, so the program asks for it: 64 header bytes, as
  // generated above, then 1697 columns and 1185 rows, typed between the options line and the "n".
  const RunResult r =
      run_program_in(raw_dir.path(), MTF_BINARY, mtf_arguments(raw.truth), "\n64 1697 1185\nn\n");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Image file is not in TIFF or PGM format\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nHdr, Cols, Rows of input image = 64, 1697, 1185\n"), std::string::npos)
      << r.out;
}

}  // namespace
