// The built-in sample target measured through the command line, compared
// in full with reports that were read and checked by hand: standard output
// and MTFOUT.txt, a short run (average MTF and the Appendix F check) and a
// verbose one; and the whole console of an interactive run. Only the date
// of the header line differs between runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/generated_target.h"
#include "support/console_session.h"
#include "support/date_mask.h"
#include "support/harness.h"

namespace {

std::string expected(const std::string& name) {
  std::ifstream f(std::string(MTF_TEST_SOURCE_DIR) + "/e2e/expected/" + name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class GoldenReport : public ::testing::Test {
 protected:
  void SetUp() override {
    const RunResult gen = run_generator(dir_, {"-o", "sample"});
    ASSERT_EQ(gen.status, 0) << gen.err;
  }
  RunResult measure(const std::string& options) {
    return run_program_in(dir_.path(), MTF_BINARY,
                          {"sample.tif", "sample.txt", "217.610", "217.610", "1477.453", "217.610",
                           "217.610", "965.642", "H"},
                          options + "\nn\n");
  }
  ScratchDir dir_;
};

TEST_F(GoldenReport, AverageMtfWithAppendixFCheck) {
  const RunResult r = measure("ak");
  ASSERT_EQ(r.status, 1) << r.err;
  const std::string want = expected("sample_ak.txt");
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(mask_dates(r.out), want);
  EXPECT_EQ(mask_dates(r.report), want);
}

TEST_F(GoldenReport, VerboseRun) {
  const RunResult r = measure("e");
  ASSERT_EQ(r.status, 1) << r.err;
  const std::string want_out = expected("sample_e_stdout.txt");
  const std::string want_report = expected("sample_e_report.txt");
  ASSERT_FALSE(want_out.empty());
  ASSERT_FALSE(want_report.empty());
  EXPECT_EQ(mask_dates(r.out), want_out);
  EXPECT_EQ(mask_dates(r.report), want_report);
}

// A whole interactive run as the operator sees it at a terminal: the
// banner, the option menu, every prompt with the answer typed at it, the
// report and the last question, in the order they appear.
// Started without arguments, mtf works in its own folder: it runs here
// through a link beside the sample.
TEST_F(GoldenReport, ConsoleOfAnInteractiveRun) {
  const std::string program = dir_.file("mtf");
  ASSERT_EQ(symlink(MTF_BINARY, program.c_str()), 0);
  const RunResult r = run_at_terminal(dir_.path(), program, {},
                                      {"ak", "sample.tif", "sample.txt", "217.610, 217.610",
                                       "1477.453, 217.610", "217.610, 965.642", "H", "n"});
  ASSERT_EQ(r.status, 1) << r.out;
  const std::string want = expected("sample_console.txt");
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(mask_dates(r.out), want);
}

}  // namespace
