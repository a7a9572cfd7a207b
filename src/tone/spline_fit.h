// The unsmoothed and smoothed spline tone curves and their inversion.
#pragma once

#include "tone/tone_types.h"

// Fits the spline through the density points. Sets *monotone and the
// criterion *P; returns the proposed curve code 6, 7 or 8.
int smooth_spline(int* monotone, double* P);

// Builds the inverse spline into rs.sort_reflectance, or sets g_followcurve
// to 9 when that fails.
void invert_spline();

// Replaces a segment whose cubic has a stationary point strictly inside
// (0, length) by its chord, so that the curve's inverse never turns back.
void repair_segment(SplineNode* node, double length, double next_a);

// The reflectance for a gray value through the inverse spline.
double compute_spline_grey_to_reflectance(double gray);

// --- rules of the smoothing stage, over m fitted points y with nodes ---

// Index of the point to remove as a flier, or -1: the largest standardized
// residual (y - a) / w, apart from the third largest by more than the
// residuals' standard deviation, at an interior local extremum of y, m >= 6.
int find_flier(int m, const double* y, const double* w, const SplineNode* node);

// Changes of sign along the residuals y - a; a zero first residual is a sign
// of its own, later zeros are skipped.
int residual_sign_changes(int m, const double* y, const SplineNode* node);
