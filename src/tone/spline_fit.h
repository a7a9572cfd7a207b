// The unsmoothed and smoothed spline tone curves and their inversion.
#pragma once

// Fits the spline through the density points. Sets *monotone and the
// criterion *P; returns the proposed curve code 6, 7 or 8.
int smooth_spline(int* monotone, double* P);

// Builds the inverse spline into rs.sort_reflectance, or sets g_followcurve
// to 9 when that fails.
void invert_spline();

// The reflectance for a gray value through the inverse spline.
double compute_spline_grey_to_reflectance(double gray);
