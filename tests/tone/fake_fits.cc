// The fits as the curve choice sees them, driven by fake_fits.
#include "tone/fake_fits.h"

#include "base/run_state.h"
#include "tone/scurve.h"
#include "tone/spline_fit.h"

// Replaces the fit functions with ones that count their calls and return the values a test has
// set.
FakeFits fake_fits;

double scurve_fit() {
  fake_fits.scurve_calls++;
  return fake_fits.scurve_result;
}

// Divides by 1000 where the spline divides by 2000, so the results differ for every nonzero gray.
double compute_scurve_grey_to_reflectance(double gray) { return gray / 1000; }

int smooth_spline(int* monotone, double* P) {
  fake_fits.spline_calls++;
  *monotone = fake_fits.monotone;
  *P = fake_fits.spline_criterion;
  return fake_fits.spline_proposal;
}

void invert_spline() {
  fake_fits.invert_calls++;
  if (fake_fits.inversion_fails) rs.g_followcurve = 9;
}

double compute_spline_grey_to_reflectance(double gray) { return gray / 2000; }
