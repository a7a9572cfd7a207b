// The gray-to-reflectance curve: the regression line through the density
// points, the choice among the five curve types (piecewise linear, linear
// regression, unsmoothed and smoothed spline, S-curve) and their evaluation.
#include "tone/tone_curve.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/mtfexit.h"
#include "base/report_output.h"
#include "base/run_state.h"
#include "tone/density_report.h"
#include "tone/point_table.h"
#include "tone/scurve.h"
#include "tone/spline_fit.h"

void regress() {
  const TargetPatch* tp = rs.g_test_pattern;
  const int n = rs.number_unique_density_patches;
  double sg = 0, sgg = 0, sr = 0, srr = 0, sgr = 0;
  double rmin = std::numeric_limits<double>::infinity(), rmax = -rmin;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    if (tp[i].kind != 1) continue;
    const double g = tp[i].avg_gray, r = tp[i].avg_reflectance;
    sg += g;
    sgg += g * g;
    sr += r;
    srr += r * r;
    sgr += g * r;
    rmin = std::fmin(rmin, r);
    rmax = std::fmax(rmax, r);
  }
  const double rbar = sr / n, gbar = sg / n;
  rs.g_slope = (sgr - n * rbar * gbar) / (srr - n * rbar * rbar);
  rs.g_intercept = gbar - rs.g_slope * rbar;
  // Without two distinct reflectances, or with grays that do not vary, no
  // line maps gray to reflectance and every later figure would be meaningless.
  if (n < 2 || !(rmax > rmin)) {
    report_printf(
        "ERROR: The density patches give fewer than two distinct densities; "
        "no tone curve can be fitted.\n");
    mtfexit(-1);
  }
  if (!std::isfinite(rs.g_slope) || rs.g_slope == 0) {
    report_printf(
        "ERROR: All density patches show the same image gray; no tone curve can be "
        "fitted. Check the corner points.\n");
    mtfexit(-1);
  }
  // Rounding can make the explained variance of a near-flat fit slightly negative.
  const double explained = rs.g_intercept * sg + rs.g_slope * sgr - n * gbar * gbar;
  const double corrcoeff = std::sqrt(std::fmax(0.0, explained / (sgg - n * gbar * gbar)));

  get_grey_reflectance_pairs(n);
  int k = 0;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++)
    if (tp[i].kind == 1) set_grey_reflectance_pair(k++, tp[i].avg_gray, tp[i].avg_reflectance);
  sort_grey_reflectance_pairs();

  report_printf("LINEAR REGRESSION (ImageGray vs TgtReflectance):");
  report_printf("\nslope = %f  intercept = %f  corrcoeff = %f\n", rs.g_slope, rs.g_intercept,
                corrcoeff);
}

// Fits the curves the code in force calls for; returns the S-curve
// criterion F (+inf when that fit failed, 0 when it was not run).
static double fit_curves(char code, int* monotone) {
  if (code == 9) return scurve_fit();
  if (code == 6) return 0;
  double P = 0;
  rs.curve_type = smooth_spline(monotone, &P);
  const double F = scurve_fit();
  if (code == 0 && P > F) rs.curve_type = 9;
  return F;
}

// The curve code in force; a code typed for option c keeps its low 8 bits
// as a signed value.
static int curve_code() { return (signed char)rs.g_followcurve; }

void choose_tone_curve() {
  regress();
  int monotone = 1;
  const double F = fit_curves(rs.g_followcurve, &monotone);
  const int points = rs.number_unique_density_patches;
  if (curve_code() >= 7 && points <= 4) {
    rs.g_followcurve = 6;
    for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
      if (rs.g_test_pattern[i].kind != 1) continue;
      rs.g_test_pattern[i].spline_gray = 0;
      rs.g_test_pattern[i].scurve_gray = 0;
    }
  } else if (points >= 5) {
    if (rs.g_followcurve == 0) rs.g_followcurve = (char)rs.curve_type;
    if (rs.g_followcurve == 7 || rs.g_followcurve == 8) invert_spline();
  }
  print_density_data();
  if (curve_code() < 5 || curve_code() > 9) {
    report_printf("\nWARNING: Unknown curve fit (%d) applied. Should be in range [5,9]\n",
                  curve_code());
    report_printf("           LINEAR REGRESSION will be used instead!\n");
    rs.g_followcurve = 6;
  } else if (rs.g_followcurve == 5 && !monotone) {
    report_printf("\nWARNING: MeasImgGray vs. TgtReflectance data is not monotonic and this\n");
    report_printf("erratic data is not smoothed by piecewise linear interp.\n");
  }
  if (F == std::numeric_limits<double>::infinity()) mtfexit(-1);
}

static double clamp_unit(double r) { return r > 1 ? 1 : (r < 0 ? 0 : r); }

double GreyToReflectance(double gray) {
  switch (rs.g_followcurve) {
    case 5:
      return local_linear_interpolate_grey_to_reflectance(gray);
    case 6:
      return clamp_unit(gray / rs.g_slope - rs.g_intercept / rs.g_slope);
    case 9:
      return compute_scurve_grey_to_reflectance(gray);
    default:
      return compute_spline_grey_to_reflectance(gray);
  }
}

[[noreturn]] static void no_interval(double gray) {
  const GreyReflectancePair* t = rs.grey_reflectance_pairs;
  const int n = rs.number_grey_pairs;
  report_printf("Trouble in local_linear_interpolate_grey_to_reflectance\n");
  if (n > 0)
    report_printf("value = %f  low patch 0 %f %f  high patch %d %f %f\n", gray, t[0].gray,
                  t[0].reflectance, n - 1, t[n - 1].gray, t[n - 1].reflectance);
  else
    report_printf("value = %f  (the point table is empty)\n", gray);
  mtfexit(-1);
}

// The point-table index k of the first entry at or above gray: 0 below the
// table, n above it, -1 for an empty table or a gray that is not a number.
static int table_interval(double gray) {
  const GreyReflectancePair* t = rs.grey_reflectance_pairs;
  const int n = rs.number_grey_pairs;
  if (n <= 0 || !t) return -1;
  if (gray < t[0].gray) return 0;
  if (gray > t[n - 1].gray) return n;
  for (int k = 1; k < n; k++)
    if (t[k].gray >= gray) return k;
  return -1;
}

double local_linear_interpolate_grey_to_reflectance(double gray) {
  const GreyReflectancePair* t = rs.grey_reflectance_pairs;
  const int n = rs.number_grey_pairs;
  const int k = table_interval(gray);
  if (k < 0) no_interval(gray);
  if (k == 0) return rs.minreflect;
  if (k == n) return rs.maxreflect;
  const double dg = t[k].gray - t[k - 1].gray;
  if (dg == 0) {
    report_printf("Zero division in local_linear_interpolate_grey_to_reflectance\n");
    report_printf("value = %f  patch %d %f %f   patch %d %f %f\n", gray, k - 1, t[k - 1].gray,
                  t[k - 1].reflectance, k, t[k].gray, t[k].reflectance);
    mtfexit(-1);
  }
  const double r = (t[k].reflectance - t[k - 1].reflectance) / dg * gray +
                   (t[k].gray * t[k - 1].reflectance - t[k - 1].gray * t[k].reflectance) / dg;
  return rs.g_bartarget ? r : clamp_unit(r);
}

bool grey_to_reflectance_defined(double gray) {
  if (rs.g_followcurve != 5) return true;
  const int k = table_interval(gray);
  if (k < 0) return false;
  const GreyReflectancePair* t = rs.grey_reflectance_pairs;
  return k == 0 || k == rs.number_grey_pairs || t[k].gray != t[k - 1].gray;
}

int bad_grey_check(int fatal, double gray) {
  const GreyReflectancePair* t = rs.grey_reflectance_pairs;
  const int n = rs.number_grey_pairs;
  const double lo = n > 0 && t ? t[0].gray : 0, hi = n > 0 && t ? t[n - 1].gray : 0;
  const bool outside = n <= 0 || !t || gray < lo || gray > hi;
  if (!outside) return 0;
  if (!fatal) return 1;
  fprintf(stderr, "Error: accessing grey value %f, beyond nonlinear range [%f,%f] \n", gray, lo,
          hi);
  mtfexit(-1);
}
