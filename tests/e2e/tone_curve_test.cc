// The tone curves through the real program: on targets whose gray is not
// linear in reflectance (gamma and S-shaped tone, with noise) the automatic
// choice gives peak MTF close to the ground truth; every curve the operator
// can choose runs through; the printer default is the S-curve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/sine_table.h"
#include "support/generated_target.h"

namespace {

// Returns the first such line from its label up to, not including, the newline, or an empty string
// when the label is absent. If no newline follows, the count wraps to a huge value and substr
// stops at the end of the text.
std::string curve_line(const std::string& out) {
  const size_t at = out.find("ImgGray-to-TgtReflect curve used: ");
  return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

TEST(ToneCurveRun, AutomaticChoiceMatchesTheTruthOnCurvedTones) {
  struct Case {
    const char* tone;
    const char* bits;
  };
  for (const Case& c : {Case{"gamma", "8"}, Case{"gamma", "16"}, Case{"s", "8"}, Case{"s", "16"}}) {
    SCOPED_TRACE(std::string(c.tone) + " tone, " + c.bits + " bits");
    // A new folder for each case, so no case meets the target or report of the one before.
    ScratchDir dir;
    const Generated g =
        generate(dir, {"--tone", c.tone, "--bits", c.bits, "--noise", "0.003", "--skew", "1"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    // The empty first line chooses no options, which leaves the curve to the program; the n
    // answers the last prompt.
    const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "\nn\n");
    // A completed measuring run exits with 1, unlike the generator, which exits with 0.
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_NE(curve_line(r.out).find("(program selected)"), std::string::npos) << r.out;
    const std::vector<SineRow> rows = sine_table(r.out);
    // Rows and patches are paired by index below, so unequal counts must end the test here.
    ASSERT_EQ(rows.size(), g.truth.patches.size()) << r.out;
    // Two pixels per cycle and 25.4 mm per inch: 508 ppi gives 10 cycles/mm.
    const double nyquist = g.truth.number("ppi") / 50.8;
    for (size_t i = 0; i < rows.size(); i++) {
      const double frequency = std::atof(g.truth.patches[i][1].c_str());
      // Leaves out the top fifth below Nyquist and all beyond it, where the table's peak is 0 and
      // has no truth to match.
      if (frequency > 0.8 * nyquist) continue;
      // In a truth patch, column 1 is the frequency and column 4 the expected peak; the tolerance
      // is absolute.
      EXPECT_NEAR(rows[i].peak, std::atof(g.truth.patches[i][4].c_str()), 0.03)
          << frequency << " cycles/mm";
    }
  }
}

TEST(ToneCurveRun, EveryChosenCurveRunsThrough) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--tone", "gamma", "--noise", "0.003"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const struct {
    const char* code;
    const char* label;
  } curves[] = {{"5", "Piecewise Linear Interp. (user selected)"},
                {"6", "Linear Regression (user selected)"},
                {"7", "Unsmoothed Spline (user selected)"},
                {"8", "Smoothed Spline (user selected)"},
                {"9", "S-curve Fit (user selected)"}};
  for (const auto& c : curves) {
    SCOPED_TRACE(c.code);
    // Option c brings up the curve prompt, so the first input is c, 5, n on separate lines.
    const RunResult r =
        run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), std::string("c\n") + c.code + "\nn\n");
    EXPECT_EQ(r.status, 1) << r.err;
    // Compares the whole line, so a right curve with a wrong origin in the brackets fails too.
    EXPECT_EQ(curve_line(r.out), std::string("ImgGray-to-TgtReflect curve used: ") + c.label);
    const std::vector<SineRow> rows = sine_table(r.out);
    ASSERT_EQ(rows.size(), g.truth.patches.size()) << r.out;
    // Asks only for a positive peak, not for closeness to the truth; a row beyond Nyquist would
    // fail with its 0.
    for (const SineRow& row : rows) EXPECT_GT(row.peak, 0) << row.frequency;
  }
}

TEST(ToneCurveRun, PrinterAssessmentDefaultsToTheSCurve) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--printer", "600"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  // Option p asks for the printer's resolution next; 600 repeats the value given to the generator.
  const RunResult r = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "p\n600\nn\n");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(curve_line(r.out), "ImgGray-to-TgtReflect curve used: S-curve Fit (printer default)");
  // The digital target is noise-free: every density patch has spread 0, and
  // the curve is still fitted to them.
  const std::vector<SineRow> rows = sine_table(r.out);
  ASSERT_EQ(rows.size(), g.truth.patches.size()) << r.out;
  for (size_t i = 0; i < rows.size(); i++) {
    const double frequency = std::atof(g.truth.patches[i][1].c_str());
    // Same cut as in the first test: at 600 ppi, frequencies above about 9.45 cycles/mm are
    // skipped.
    if (frequency > 0.8 * g.truth.number("ppi") / 50.8) continue;
    EXPECT_NEAR(rows[i].peak, std::atof(g.truth.patches[i][4].c_str()), 0.03)
        << frequency << " cycles/mm";
  }
  EXPECT_NE(r.out.find("Printer MTF = (MTF output of this run)/(MTF of scanner used to scan print)"),
            std::string::npos);
}

}  // namespace
