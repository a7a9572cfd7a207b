// The program measuring generated sine targets of known MTF, run as an
// operator would from the command line with a straight-line tone curve:
// the sine table's peak MTF follows the ground truth, and the report file
// holds the same table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "tools/generated_target.h"

namespace {

struct Row {
  double frequency, peak_mtf;
};

// The rows of the sine table that follows "Tgt Freq." in `text`.
std::vector<Row> sine_table(const std::string& text) {
  std::vector<Row> rows;
  const size_t at = text.find("\nTgt Freq.");
  if (at == std::string::npos) return rows;
  std::istringstream in(text.substr(at + 1));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line) && !line.empty()) {
    Row r;
    double image_frequency, modulation;
    if (sscanf(line.c_str(), "%lf %lf %lf %lf", &r.frequency, &image_frequency, &modulation,
               &r.peak_mtf) == 4)
      rows.push_back(r);
  }
  return rows;
}

std::string corner(const Generated& g, const char* key, int i) {
  char text[32];
  snprintf(text, sizeof text, "%.3f", g.truth.number(key, i));
  return text;
}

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
    const std::vector<std::string> args = {"t.tif",
                                           "t.txt",
                                           corner(g, "corner_ul", 0),
                                           corner(g, "corner_ul", 1),
                                           corner(g, "corner_ur", 0),
                                           corner(g, "corner_ur", 1),
                                           corner(g, "corner_ll", 0),
                                           corner(g, "corner_ll", 1),
                                           g.truth.item.at("direction")[0]};
    const RunResult r = run_program_in(dir.path(), MTF_BINARY, args, "c\n6\nn\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("ImgGray-to-TgtReflect curve used: Linear Regression (user selected)\n"),
              std::string::npos)
        << r.out;
    const std::vector<Row> rows = sine_table(r.out);
    ASSERT_EQ(rows.size(), g.truth.patches.size()) << r.out;
    for (size_t i = 0; i < rows.size(); i++) {
      const double f = atof(g.truth.patches[i][1].c_str());
      const double grid = atof(g.truth.patches[i][4].c_str());
      EXPECT_NEAR(rows[i].frequency, f, 5e-4);
      if (f <= 0.8 * t.nyquist) {
        EXPECT_NEAR(rows[i].peak_mtf, grid, 0.03) << f << " cy/mm";
      }
    }
    const std::string table = r.out.substr(r.out.find("\nTgt Freq."));
    EXPECT_NE(r.report.find(table.substr(0, table.find("\n\n"))), std::string::npos);
  }
}

}  // namespace
