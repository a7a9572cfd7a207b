// Bar targets measured by the real program: CTF against the generator's
// ground truth in every rotation, with and without a nonlinear table; the
// polarity warning; a gray outside the nonlinear table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/sine_table.h"
#include "support/generated_target.h"
#include "support/generator_cases.h"

namespace {

const char kPolarityWarning[] = "\nPOSSIBLE IMAGE POLARITY PROBLEM:";

// Measured CTF within 0.03 of the grid-limited truth for every bar pattern
// up to 80 % of the Nyquist frequency.
void expect_ctf_matches_truth(const Generated& g, const RunResult& r) {
  const std::vector<SineRow> rows = sine_table(r.out);
  ASSERT_EQ(rows.size(), g.truth.patches.size()) << r.out;
  const double nyquist = g.truth.number("ppi") / 50.8;
  for (size_t i = 0; i < rows.size(); i++) {
    const double frequency = std::atof(g.truth.patches[i][1].c_str());
    const double truth = std::atof(g.truth.patches[i][4].c_str());
    ASSERT_DOUBLE_EQ(rows[i].frequency, frequency);
    if (frequency > 0.8 * nyquist) continue;
    EXPECT_NEAR(rows[i].peak, truth, 0.03) << "bar pattern of " << frequency << " cycles/mm";
  }
}

// Bar targets in every turn, with a linear and a curved tone response.
const std::vector<GeneratorArgs> kBarTargets = {
    {"--kind", "bar", "--rotate", "0"},   {"--kind", "bar", "--rotate", "0", "--nonlinear"},
    {"--kind", "bar", "--rotate", "90"},  {"--kind", "bar", "--rotate", "90", "--nonlinear"},
    {"--kind", "bar", "--rotate", "180"}, {"--kind", "bar", "--rotate", "180", "--nonlinear"},
    {"--kind", "bar", "--rotate", "270"}, {"--kind", "bar", "--rotate", "270", "--nonlinear"},
};

class BarTargetTurns : public ::testing::TestWithParam<GeneratorArgs> {};

TEST_P(BarTargetTurns, CtfMatchesTheTruth) {
  ScratchDir dir;
  const Generated g = generate(dir, GetParam());
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "\nn\n");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("peak CTF\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(kPolarityWarning), std::string::npos);
  expect_ctf_matches_truth(g, r);
}

INSTANTIATE_TEST_SUITE_P(BarTargetRun, BarTargetTurns, ::testing::ValuesIn(kBarTargets),
                         generator_case_name);

TEST(BarTargetRun, SixteenBitsWithNonlinearTable) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--kind", "bar", "--bits", "16", "--nonlinear"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "\nn\n");
  EXPECT_EQ(r.status, 1) << r.err;
  expect_ctf_matches_truth(g, r);
}

// A blurred bar target judged against both specifications: every pattern
// below the published lower CTF limit for 500 ppi bar targets, and only
// those, is reported with the CTF label.
TEST(BarTargetRun, SpecificationCheckUsesTheBarLimits) {
  struct Spec {
    const char* option;
    double c[5];  // lower limit polynomial in f
    double upper;
  };
  ScratchDir dir;
  const Generated g = generate(dir, {"--kind", "bar", "--blur", "0.05"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  for (const Spec& spec :
       {Spec{"k", {1.02774, -0.0799095, 0.000304105, 0, 0}, 1.05},
        Spec{"j", {1.00838, -0.0805399, -0.00894631, 0.00143781, -5.71711e-05}, 1.12}}) {
    SCOPED_TRACE(spec.option);
    const RunResult r =
        run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), std::string(spec.option) + "\nn\n");
    EXPECT_EQ(r.status, 1) << r.err;
    int reported = 0;
    for (const SineRow& row : sine_table(r.out)) {
      const double f = row.frequency;
      const double low =
          spec.c[0] + f * (spec.c[1] + f * (spec.c[2] + f * (spec.c[3] + f * spec.c[4])));
      char line[100];
      snprintf(line, sizeof line,
               "Computed CTF at %.3f cy/mm is outside spec** range of %.3f - %.2f\n", f, low,
               spec.upper);
      if (std::fabs(row.peak - low) <= 0.002) continue;  // too close to call from the table
      const bool outside = row.peak < low;
      EXPECT_EQ(r.out.find(line) != std::string::npos, outside) << line;
      reported += outside;
    }
    EXPECT_GT(reported, 0) << r.out;
  }
}

// Inverted values make the bars read brighter than the spaces: the run
// warns on both outputs and goes on; option f reverses the polarity back.
TEST(BarTargetRun, InvertedImageGetsThePolarityWarning) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--kind", "bar", "--invert"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const RunResult plain = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "\nn\n");
  EXPECT_EQ(plain.status, 1) << plain.err;
  const size_t at = plain.out.find(kPolarityWarning);
  const size_t end = plain.out.find("which program cant handle.\n", at);
  ASSERT_NE(end, std::string::npos) << plain.out;
  const std::string warning = plain.out.substr(at, end - at);
  EXPECT_NE(warning.find("bar gray = "), std::string::npos);
  EXPECT_NE(plain.report.find(warning), std::string::npos);
  EXPECT_EQ(sine_table(plain.out).size(), g.truth.patches.size());

  const RunResult reversed = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "f\nn\n");
  EXPECT_EQ(reversed.status, 1) << reversed.err;
  EXPECT_EQ(reversed.out.find(kPolarityWarning), std::string::npos);
  expect_ctf_matches_truth(g, reversed);
}

// The data file's table (grays 0 to 255) cut at 204: the bright spaces read above its
// range, and the first such lookup ends the run.
TEST(BarTargetRun, GrayOutsideTheNonlinearTableEndsTheRun) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--kind", "bar", "--nonlinear"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  std::istringstream in(dir.read("t.txt"));
  std::string line, cut;
  while (std::getline(in, line)) {
    double input = 0, gray = 0;
    const bool pair = sscanf(line.c_str(), "%lf %lf", &input, &gray) == 2;
    if (!pair || gray <= 204) cut += line + "\n";
  }
  dir.write("t.txt", cut);
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "\nn\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("Error: accessing grey value "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(", beyond nonlinear range [0.000000,204.000000] \n"), std::string::npos)
      << r.err;
}

}  // namespace
