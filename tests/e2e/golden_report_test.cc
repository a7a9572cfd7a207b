// The built-in sample target measured through the command line, compared
// in full with reports that were read and checked by hand: standard output
// and MTFOUT.txt, a short run (average MTF and the Appendix F check) and a
// verbose one. Only the date of the header line differs between runs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// Replaces the 24 characters of local time in "Www Mmm dd hh:mm:ss yyyy\tvVERSION".
std::string mask_dates(const std::string& text) {
  const std::string version = std::string("\tv") + MTF_VERSION;
  std::istringstream in(text);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() == 24 + version.size() && line.compare(24, version.size(), version) == 0 &&
        line[13] == ':' && line[16] == ':')
      line = "<date>" + line.substr(24);
    out << line << '\n';
  }
  return out.str();
}

std::string expected(const std::string& name) {
  std::ifstream f(std::string(MTF_TEST_SOURCE_DIR) + "/e2e/expected/" + name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class GoldenReport : public ::testing::Test {
 protected:
  void SetUp() override {
    const RunResult gen = run_program_in(dir_.path(), MTF_TARGET_BINARY, {"-o", "sample"}, "");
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

}  // namespace
