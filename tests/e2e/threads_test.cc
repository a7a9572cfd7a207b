// A run on one thread and on several is the same run: every byte of standard
// output, of MTFOUT.txt with its verbose aliasing text, and of the diagnostic
// image, for targets that take each way into the working image (decoded in
// place, turned through a buffer, compressed, inverted) and skews that give
// many profiles per patch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/generated_target.h"
#include "support/generator_cases.h"

namespace {

// The header's first line carries the time of the run, which may differ.
std::string without_first_line(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? "" : text.substr(end);
}

// Measures with options d and e in a folder without a report file yet (a run adds
// its report to the one there).
RunResult measure_on(const char* threads, const ScratchDir& dir, const Generated& g) {
  std::remove(dir.file("MTFOUT.txt").c_str());
  setenv("MTF_THREADS", threads, 1);
  RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "ade\nn\n");
  unsetenv("MTF_THREADS");
  return r;
}

const std::vector<GeneratorArgs> kTargets = {
    {"--bits", "16", "--compression", "lzw"},
    {"--rotate", "90", "--noise", "0.01"},
    {"--rotate", "180", "--compression", "deflate", "--min-is-white"},
    {"--rotate", "270", "--skew", "2", "--compression", "packbits"},
    {"--bits", "16", "--skew", "-3.5", "--noise", "0.02"},
    // Uncompressed images of several MiB are read on several threads too.
    {"--ppi", "900", "--bits", "16", "--noise", "0.002"},
    {"--ppi", "900", "--bits", "16", "--rotate", "90"},
};

class Threads : public ::testing::TestWithParam<GeneratorArgs> {};

TEST_P(Threads, OneAndSeveralThreadsGiveTheSameRun) {
  ScratchDir dir;
  const Generated g = generate(dir, GetParam());
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const RunResult one = measure_on("1", dir, g);
  const std::string one_box = dir.read("t_box.tif");
  const RunResult several = measure_on("4", dir, g);
  ASSERT_EQ(one.status, 1) << one.err;
  EXPECT_EQ(several.status, one.status);
  ASSERT_NE(one.out.find("End of Report for t.tif"), std::string::npos) << one.out;
  EXPECT_EQ(without_first_line(several.out), without_first_line(one.out));
  EXPECT_EQ(without_first_line(several.report), without_first_line(one.report));
  EXPECT_EQ(several.err, one.err);
  ASSERT_FALSE(one_box.empty());
  EXPECT_TRUE(dir.read("t_box.tif") == one_box);
}

INSTANTIATE_TEST_SUITE_P(Targets, Threads, ::testing::ValuesIn(kTargets), generator_case_name);

}  // namespace
