// The program measuring generated sine targets of known MTF, run as an
// operator would from the command line with a straight-line tone curve:
// the sine table's peak MTF follows the ground truth, and the report file
// holds the same table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/sine_table.h"
#include "support/generated_target.h"

namespace {

TEST(MeasuredMtf, SineTableFollowsTheGroundTruth) {
  struct Target {
    std::vector<std::string> options;
    double nyquist;
  };
  for (const Target& t :
       {Target{{"--ppi", "500"}, 500 / 50.8},
        Target{{"--ppi", "1000", "--bits", "16", "--rotate", "90", "--skew", "-2"}, 1000 / 50.8}}) {
    SCOPED_TRACE(t.options[1]);
    ScratchDir dir;
    const Generated g = generate(dir, t.options);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "c\n6\nn\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("ImgGray-to-TgtReflect curve used: Linear Regression (user selected)\n"),
              std::string::npos)
        << r.out;
    const std::vector<SineRow> rows = sine_table(r.out);
    ASSERT_EQ(rows.size(), g.truth.patches.size()) << r.out;
    for (size_t i = 0; i < rows.size(); i++) {
      const double f = atof(g.truth.patches[i][1].c_str());
      const double grid = atof(g.truth.patches[i][4].c_str());
      EXPECT_FALSE(rows[i].beyond) << f << " cy/mm";
      EXPECT_NEAR(rows[i].frequency, f, 5e-4);
      if (f <= 0.8 * t.nyquist) {
        EXPECT_NEAR(rows[i].peak, grid, 0.03) << f << " cy/mm";
      }
    }
    const std::string table = r.out.substr(r.out.find("\nTgt Freq."));
    EXPECT_NE(r.report.find(table.substr(0, table.find("\n\n"))), std::string::npos);
  }
}

}  // namespace
