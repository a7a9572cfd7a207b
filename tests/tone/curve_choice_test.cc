// The choice of the tone curve from the operator's code, the printer
// default, the number of density points and the fit criteria, with the
// label it reports and its warnings. The fits are stand-ins (fake_fits).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/program_end.h"
#include "support/report_capture.h"
#include "support/synthetic_run.h"
#include "tone/fake_fits.h"
#include "tone/tone_curve.h"

namespace {

// The fixture drives choose_tone_curve on six synthetic patches and checks the curve code left in
// rs, the label and warnings in the captured report, and how often each fake fit was called. Data
// flows from make_points and the request fields into the choice, then back through the run state
// and the report text. The fakes share the global fake_fits, which the constructor resets, so a
// test sets its criteria or failures before calling choose(). Loops over cases reset it again,
// since call counts would otherwise add up.
class CurveChoice : public testing::Test {
 protected:
  CurveChoice() : run_(6) { fake_fits = FakeFits(); }

  // `points` density points on gray = 200 r + 20; the rest are sine patches.
  void make_points(int points) {
    // Patch 0 gets reflectance 0.9 and gray 200, patch 5 gets 0.15 and 50. The fitted grays start
    // one above the measured ones, so a test can tell cleared values from untouched ones.
    for (int i = 0; i < 6; i++) {
      TargetPatch& p = run_.patch(i);
      p.kind = i < points ? 1 : 0;
      snprintf(p.label, sizeof p.label, "D%d", i);
      p.avg_reflectance = p.reflectance = 0.9 - 0.15 * i;
      p.density = -log10(p.reflectance);
      p.avg_gray = p.mean_gray = 200 * p.avg_reflectance + 20;
      p.spline_gray = p.scurve_gray = p.avg_gray + 1;
    }
    rs.number_unique_density_patches = points;
  }

  // Runs the choice as a run would start it: code from option c, else 9 for
  // a printer, else 0.
  std::string choose(int points, int option_c, bool printer = false) {
    make_points(points);
    rs.g_user_requestcurve = (char)option_c;
    rs.g_printer = printer;
    // The request and the curve to follow differ only for a printer without an option: the request
    // stays 0 while the curve is 9. That combination is the one labelled as printer default.
    rs.g_followcurve = option_c ? (char)option_c : (printer ? 9 : 0);
    ReportCapture report;
    choose_tone_curve();
    return report.text();
  }

  static std::string label_line(const std::string& text) {
    const std::string key = "ImgGray-to-TgtReflect curve used: ";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "<none>";
    return text.substr(at + key.size(), text.find('\n', at) - at - key.size());
  }

  SyntheticRun run_;
};

TEST_F(CurveChoice, AutomaticChoiceComparesTheCriteria) {
  struct Case {
    int proposal;
    double P, F;
    int want;
    const char* label;
  };
  // The S-curve wins only with the smaller criterion: 0.4 against 0.5 replaces the proposed 8 by
  // 9. A tie, at 0.5 or at 0, keeps the spline's proposal, and so does a larger S-curve result.
  for (const Case& c : {Case{8, 0.5, 0.4, 9, "S-curve Fit (program selected)"},
                        Case{8, 0.5, 0.5, 8, "Smoothed Spline (program selected)"},
                        Case{6, 0.5, 0.7, 6, "Linear Regression (program selected)"},
                        Case{7, 0.0, 0.0, 7, "Unsmoothed Spline (program selected)"}}) {
    SCOPED_TRACE(c.label);
    fake_fits = FakeFits();
    fake_fits.spline_proposal = c.proposal;
    fake_fits.spline_criterion = c.P;
    fake_fits.scurve_result = c.F;
    const std::string text = choose(5, 0);
    EXPECT_EQ(rs.g_followcurve, c.want);
    EXPECT_EQ(label_line(text), c.label);
    // Only the two spline codes need their curve inverted; the line and the S-curve must not call
    // the inversion.
    EXPECT_EQ(fake_fits.invert_calls, c.want == 7 || c.want == 8 ? 1 : 0);
    EXPECT_EQ(text.find("WARNING"), std::string::npos);
  }
}

TEST_F(CurveChoice, PrinterDefaultFitsOnlyTheSCurve) {
  const std::string text = choose(5, 0, true);
  EXPECT_EQ(rs.g_followcurve, 9);
  EXPECT_EQ(fake_fits.spline_calls, 0);
  EXPECT_EQ(fake_fits.scurve_calls, 1);
  EXPECT_EQ(label_line(text), "S-curve Fit (printer default)");
  EXPECT_NE(text.find("S-CurveFit   LinReg    LinReg"), std::string::npos);
}

TEST_F(CurveChoice, StraightLineNeedsNoFit) {
  const std::string text = choose(3, 6);
  EXPECT_EQ(rs.g_followcurve, 6);
  EXPECT_EQ(fake_fits.spline_calls + fake_fits.scurve_calls, 0);
  EXPECT_EQ(label_line(text), "Linear Regression (user selected)");
}

TEST_F(CurveChoice, FewPointsForceTheLineAndClearTheFittedGrays) {
  // Four points are one too few for a fitted curve, so even an explicit request for 9 ends in the
  // line, and the label says forced instead of user selected.
  const std::string text = choose(4, 9);
  EXPECT_EQ(rs.g_followcurve, 6);
  EXPECT_EQ(label_line(text), "Linear Regression (program forced)");
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(run_.patch(i).scurve_gray, 0.0);
    EXPECT_EQ(run_.patch(i).spline_gray, 0.0);
  }
  // The S-curve column shows the cleared grays.
  EXPECT_NE(text.find("D0       0.046    0.900     200.000      0.000    200.000     0.000\n"),
            std::string::npos)
      << text;
}

TEST_F(CurveChoice, AutomaticRunWithFewPointsFallsBackWithWarning) {
  const std::string text = choose(4, 0);
  EXPECT_EQ(rs.g_followcurve, 6);
  // The label is empty because the table is reported while the code is still 0; the fallback to 6
  // is announced only after it.
  EXPECT_EQ(label_line(text), "");
  const size_t table = text.find("ImgGray-to-TgtReflect curve used: \n");
  const size_t warning = text.find(
      "\nWARNING: Unknown curve fit (0) applied. Should be in range [5,9]\n"
      "           LINEAR REGRESSION will be used instead!\n");
  ASSERT_NE(table, std::string::npos);
  EXPECT_GT(warning, table);
  // npos is the largest size_t, so the order check above would also pass with the warning absent.
  // This line rules that out.
  EXPECT_NE(warning, std::string::npos);
}

TEST_F(CurveChoice, InvalidOptionNumbersEndInTheLine) {
  struct Case {
    int typed, points, shown;
  };
  // 44 is at least 7: with four points it is forced to the line silently.
  for (const Case& c : {Case{44, 5, 44}, Case{-56, 5, -56}, Case{3, 4, 3}, Case{44, 4, 0}}) {
    SCOPED_TRACE(c.typed);
    fake_fits = FakeFits();
    const std::string text = choose(c.points, c.typed);
    EXPECT_EQ(rs.g_followcurve, 6);
    char want[80];
    // A shown value of 0 means that no warning is expected. Code 3 with four points still warns,
    // unlike 44.
    snprintf(want, sizeof want, "Unknown curve fit (%d) applied", c.shown);
    EXPECT_EQ(text.find(want) != std::string::npos, c.shown != 0) << text;
  }
}

TEST_F(CurveChoice, PiecewiseLinearWarnsAboutNonMonotoneData) {
  // The flag changes only the warning: the curve stays 5 and keeps its user label either way.
  for (int monotone : {0, 1}) {
    SCOPED_TRACE(monotone);
    fake_fits = FakeFits();
    fake_fits.monotone = monotone;
    const std::string text = choose(3, 5);
    EXPECT_EQ(rs.g_followcurve, 5);
    EXPECT_EQ(label_line(text), "Piecewise Linear Interp. (user selected)");
    const bool warned =
        text.find(
            "\nWARNING: MeasImgGray vs. TgtReflectance data is not monotonic and this\n"
            "erratic data is not smoothed by piecewise linear interp.\n") != std::string::npos;
    EXPECT_EQ(warned, monotone == 0);
  }
}

// The user asked for 7, but the switch happens inside the inversion, so the label has to report 9
// as forced.
TEST_F(CurveChoice, FailedInversionSwitchesToTheSCurve) {
  fake_fits.inversion_fails = true;
  const std::string text = choose(5, 7);
  EXPECT_EQ(rs.g_followcurve, 9);
  EXPECT_EQ(label_line(text), "S-curve Fit (program forced)");
}

// An explicit option overrides the printer default of 9, so the spline is fitted and inverted
// once.
TEST_F(CurveChoice, PrinterWithOptionSevenTriesTheSpline) {
  const std::string text = choose(5, 7, true);
  EXPECT_EQ(fake_fits.spline_calls, 1);
  EXPECT_EQ(fake_fits.invert_calls, 1);
  EXPECT_EQ(label_line(text), "Unsmoothed Spline (user selected)");
}

// EXPECT_EXIT runs its statement in a child process, so the setup of choose() is repeated by hand
// and the capture is declared outside, where it can still be read after the exit. The infinite
// S-curve result ends the run, yet the label of the requested curve 8 must already be in the
// report.
TEST_F(CurveChoice, FailedSCurveEndsTheRunAfterTheTable) {
  fake_fits.scurve_result = std::numeric_limits<double>::infinity();
  make_points(5);
  rs.g_followcurve = 8;
  rs.g_user_requestcurve = 8;
  ReportCapture report;
  EXPECT_EXIT(exit_at_program_end([&] { choose_tone_curve(); }), testing::ExitedWithCode(255), "");
  EXPECT_NE(
      report.text().find("ImgGray-to-TgtReflect curve used: Smoothed Spline (user selected)\n"),
      std::string::npos)
      << report.text();
}

}  // namespace
