// The density table, its averaged-group lines, the Appendix F regression
// error problem and the verbose density statistics.
#include "tone/density_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/report_capture.h"
#include "support/synthetic_run.h"

namespace {

// Prints the density table and the density statistics from patches filled in by hand, without any
// measuring, folding or fitting before them. The constructor builds the state that those steps
// would leave: a group of two patches, a single patch, a sine patch, the regression line gray =
// 200 r + 20 and the group table in rs. Tests change single fields, capture the report and compare
// its text or the problem list in rs.
class DensityReport : public testing::Test {
 protected:
  DensityReport() : run_(4) {
    // D0 heads a group with D1; D2 has a long name; record 3 is a sine patch.
    const char* names[4] = {"D0", "D1", "LONGNAME", "S1"};
    const double densities[4] = {0.05, 0.07, 1.2, 0};
    for (int i = 0; i < 4; i++) {
      TargetPatch& p = run_.patch(i);
      snprintf(p.name, sizeof p.name, "%s", names[i]);
      snprintf(p.label, sizeof p.label, "%s", names[i]);
      p.density = densities[i];
      p.reflectance = pow(10.0, -p.density);
      p.kind = i < 3 ? 1 : 0;
    }
    // Folded into D0: it gets no table row of its own, but appears in the group line and in the
    // statistics.
    run_.patch(1).kind = 2;
    snprintf(run_.patch(0).label, sizeof run_.patch(0).label, "AVG");
    run_.patch(0).mean_gray = 210;
    run_.patch(1).mean_gray = 200;
    run_.patch(0).avg_gray = 205;
    // Reflectances are averaged, not densities: 0.891 and 0.851 give 0.871, which the table shows
    // as density 0.060.
    run_.patch(0).avg_reflectance = (run_.patch(0).reflectance + run_.patch(1).reflectance) / 2;
    run_.patch(2).mean_gray = run_.patch(2).avg_gray = 30;
    run_.patch(2).avg_reflectance = run_.patch(2).reflectance;
    run_.patch(0).spline_gray = 204.5;
    run_.patch(2).spline_gray = 30.25;
    rs.avg_index = (unsigned**)calloc(10, sizeof(unsigned*));
    rs.avg_index[1] = (unsigned*)calloc(10, sizeof(unsigned));
    // Groups are numbered from 1. A row holds the member count first and then the patch indices,
    // here patches 0 and 1.
    rs.avg_index[1][0] = 2;
    rs.avg_index[1][1] = 0;
    rs.avg_index[1][2] = 1;
    rs.number_of_averages = 1;
    rs.g_slope = 200;
    rs.g_intercept = 20;
    rs.g_followcurve = 6;
    rs.g_bytes_per_pixel = 1;
  }
  SyntheticRun run_;
};

TEST_F(DensityReport, TableRowsLabelAndGroup) {
  ReportCapture report;
  print_density_data();
  const TargetPatch& head = run_.patch(0);
  char row0[120], row2[120];
  // About 194.239, so the error column of the group row shows 205 - 194.239 = 10.761.
  const double lin0 = head.avg_reflectance * 200 + 20;
  snprintf(row0, sizeof row0, "AVG      %5.3f%9.3f%12.3f%11.3f%11.3f%10.3f\n",
           -log10(head.avg_reflectance), head.avg_reflectance, 205.0, 204.5, lin0, 205.0 - lin0);
  const double r2 = run_.patch(2).reflectance, lin2 = r2 * 200 + 20;
  // The table cuts the label to seven characters; the problem message in the next test keeps the
  // whole name.
  snprintf(row2, sizeof row2, "LONGNAM  1.200%9.3f%12.3f%11.3f%11.3f%10.3f\n", r2, 30.0, 30.25,
           lin2, 30.0 - lin2);
  const std::string want =
      std::string("\n") +
      "Density   Tgt     Tgt       Meas.     SmthSpline   LinReg    LinReg\n"
      "Patch   Density   Reflect   ImgGray   ImgGray      ImgGray   Error\n" +
      row0 + row2 +
      "ImgGray-to-TgtReflect curve used: Linear Regression (program selected)\n"
      "AVG=avg of EquiDensityPatches: D0 D1      MeasImgGray,TgtDensity pairs:\n"
      "    210.000, 0.050    200.000, 0.070\n";
  EXPECT_EQ(report.text(), want);
}

TEST_F(DensityReport, AppendixFProblemForLargeRegressionError) {
  struct Case {
    char compare;
    int bytes;
    double gray;
    bool problem;
  };
  const double lin = run_.patch(2).avg_reflectance * 200 + 20;
  // An error of 8 counts in either direction and one of 7.65 does not. The last two cases show
  // that two bytes per pixel or a g_compare of 0 turns the check off.
  for (const Case& c :
       {Case{1, 1, lin + 8.0, true}, Case{1, 1, lin - 8.0, true}, Case{1, 1, lin + 7.65, false},
        Case{1, 2, lin + 8.0, false}, Case{0, 1, lin + 8.0, false}}) {
    SCOPED_TRACE(c.gray - lin);
    // The counts live in the global state and would otherwise add up over the cases.
    rs.g_problem_count = 0;
    rs.g_IQS_problem_count = 0;
    rs.g_compare = c.compare;
    rs.g_bytes_per_pixel = c.bytes;
    // Puts the group exactly on the line; its error of 10.761 from the constructor would be a
    // problem of its own.
    run_.patch(0).avg_gray = run_.patch(0).avg_reflectance * 200 + 20;
    run_.patch(2).avg_gray = c.gray;
    ReportCapture report;
    print_density_data();
    // One problem takes two entries, the message and a blank line. The assertion stops the test
    // before entries that were not made are read.
    ASSERT_EQ(rs.g_problem_count, c.problem ? 2 : 0);
    if (c.problem) {
      EXPECT_STREQ(rs.g_problems[0], "The lin reg error for Density Patch LONGNAME exceeds 7.65\n");
      EXPECT_EQ(rs.g_problem_type[0], 1);
      EXPECT_STREQ(rs.g_problems[1], "\n");
    }
  }
}

TEST_F(DensityReport, StatisticsListFoldedPatchesToo) {
  run_.patch(1).gray_min = 190;
  run_.patch(1).gray_max = 215;
  run_.patch(1).kept_count = 683;
  run_.patch(1).stat_count = 321;
  run_.patch(1).stat_mean = 201.5;
  run_.patch(1).stat_sd = 2.25;
  std::string text;
  {
    // The block ends this capture before the second one is opened below.
    ReportCapture report;
    print_density_stats();
    text = report.text();
  }
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(text.rfind("\n\n\tDENSITY PATCHES: IMAGE GRAY LEVEL STATISTICS\n\n", 0), 0u);
  // The total with fliers is 683 + 321 = 1004. The first mean is stat_mean; the final mean is the
  // mean_gray of 200 from the constructor.
  EXPECT_NE(text.find("Patch = D1\tlow = 190 high = 215\n\ttotal+fliers = 1004 total = 683 "
                      "fliers = 321\n\tfirst mean = 201.500000 final mean = 200.000000\n"
                      "\tstandard deviation after flier removal = 2.250000\n\n"),
            std::string::npos);
  EXPECT_NE(text.find("Patch = LONGNAME\t"), std::string::npos);
  EXPECT_EQ(text.find("Patch = S1"), std::string::npos);
  // A bar target prints no density statistics at all, not even the heading.
  rs.g_bartarget = 1;
  ReportCapture bar;
  print_density_stats();
  EXPECT_EQ(bar.text(), "");
}

}  // namespace
