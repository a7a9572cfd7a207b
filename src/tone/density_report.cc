// The density section of the report: the table of density points with the
// fitted and regression grays, the curve in use, the averaged group, and the
// verbose gray-level statistics of every density patch.
#include "tone/density_report.h"

#include <cmath>
#include <cstdio>

#include "base/problems.h"
#include "base/report_output.h"
#include "base/run_state.h"
#include "tone/density.h"

// Appendix F limit on the distance of a density point from the regression
// line, in 8-bit gray levels (3 % of 255).
static const double kLinRegErrorLimit = 7.65;

// Indexed by curve code minus 5, so code 7 finds "Unsmoothed Spline" and code 9 "S-curve Fit". The
// order of the names has to follow the codes.
static const char* const kCurveNames[] = {"Piecewise Linear Interp.", "Linear Regression",
                                          "Unsmoothed Spline", "Smoothed Spline", "S-curve Fit"};

// The label of the curve in force, or "" when no code has been reached.
static void print_curve_label() {
  const int code = (signed char)rs.g_followcurve;
  const int requested = (signed char)rs.g_user_requestcurve;
  const char* how = nullptr;
  // This range test has to come before the table lookup below, which would otherwise read outside
  // kCurveNames.
  if (code < 5 || code > 9) return;
  if (requested == 0) {
    if (code == 5) return;
    how = code == 9 && rs.g_printer ? "printer default" : "program selected";
  } else {
    // A request for code 8 that ended in code 7 prints "program forced"; a request for 7 that
    // stayed 7 prints "user selected".
    how = requested == code ? "user selected" : "program forced";
  }
  report_printf("%s (%s)", kCurveNames[code - 5], how);
}

// group[0] holds the member count and the patch indices start at group[1]. Names and value pairs
// are printed in two passes over the same order, so the third pair belongs to the third name.
static void print_averaged_group(const unsigned* group) {
  report_printf("AVG=avg of EquiDensityPatches: ");
  for (unsigned m = 1; m <= group[0]; m++) report_printf("%s ", rs.g_test_pattern[group[m]].name);
  report_printf("%s\n", "     MeasImgGray,TgtDensity pairs:");
  for (unsigned m = 1; m <= group[0]; m++) {
    const TargetPatch& p = rs.g_test_pattern[group[m]];
    report_printf("%11.3f,%6.3f", p.mean_gray, p.density);
  }
  report_printf("\n");
}

void print_density_data() {
  const int code = (signed char)rs.g_followcurve;
  // Code 8 shows the spline gray even on a printer, while codes up to 7 show the S-curve gray
  // there. The heading and the rows both use this flag and must agree.
  const bool scurve_column = code == 9 || (code <= 7 && rs.g_printer);
  report_printf("\n");
  report_printf("%s%s\n", "Density   Tgt     Tgt       Meas.     ",
                scurve_column ? "S-CurveFit   LinReg    LinReg" : "SmthSpline   LinReg    LinReg");
  report_printf("%s%s\n", "Patch   Density   Reflect   ImgGray   ", "ImgGray      ImgGray   Error");
  bool problem_added = false;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind != 1) continue;
    const double linreg = p.avg_reflectance * rs.g_slope + rs.g_intercept;
    const double error = p.avg_gray - linreg;
    // The limit is in 8-bit gray levels, hence the test for one byte per pixel. A measured gray of
    // 120 against a regression gray of 112 gives an error of 8 and is reported; the table row is
    // printed either way.
    if (rs.g_compare == 1 && rs.g_bytes_per_pixel == 1 && std::fabs(error) > kLinRegErrorLimit) {
      char line[82];
      snprintf(line, sizeof line, "The lin reg error for Density Patch %s exceeds %.2f\n", p.label,
               kLinRegErrorLimit);
      put_problem(line, 1);
      problem_added = true;
    }
    // Patch 0 shows the density that follows from its averaged reflectance, so 0.5 prints as
    // 0.301; the other rows print the stored target density.
    const double density = i == 0 ? -log10(p.avg_reflectance) : p.density;
    report_printf("%-9.7s%5.3f%9.3f%12.3f%11.3f%11.3f%10.3f\n", p.label, density, p.avg_reflectance,
                  p.avg_gray, scurve_column ? p.scurve_gray : p.spline_gray, linreg, error);
  }
  report_printf("ImgGray-to-TgtReflect curve used: ");
  print_curve_label();
  report_printf("\n");
  // Groups are numbered from 1, and both the index table and a single entry may be null.
  for (int g = 1; g <= rs.number_of_averages; g++)
    if (rs.avg_index && rs.avg_index[g]) print_averaged_group(rs.avg_index[g]);
  if (problem_added) put_problem("\n", 1);
}

void print_density_stats() {
  if (rs.g_bartarget) return;
  report_file_printf("\n\n\tDENSITY PATCHES: IMAGE GRAY LEVEL STATISTICS\n\n");
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    // Folded members (kind 2) are listed too, since the density table leaves them out.
    if (p.kind != 1 && p.kind != 2 && p.kind != kEmptyDensityPatch) continue;
    // stat_count is the number of fliers removed: 950 kept pixels and a stat_count of 50 print a
    // total of 1000.
    report_file_printf(
        "Patch = %s\tlow = %d high = %d\n\ttotal+fliers = %d total = %d fliers = %d\n"
        "\tfirst mean = %f final mean = %f\n\tstandard deviation after flier removal = %f\n\n",
        p.name, p.gray_min, p.gray_max, p.kept_count + p.stat_count, p.kept_count, p.stat_count,
        p.stat_mean, p.mean_gray, p.stat_sd);
  }
}
