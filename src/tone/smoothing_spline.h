// Cubic smoothing spline with the smoothing parameter chosen by Brent's
// search (cross-validation or a target df).
#pragma once

#include "tone/tone_types.h"

// Fits n points (x strictly increasing, w > 0) in mode 1 (interpolating) or
// 3 (smoothing). Fills result[0..n-1], *df and *monotone. Returns 0, 1 (fewer
// than 5 points), 5 (x not increasing), 6 (weight not positive) or a code
// of the band solver.
int find_smooth_spline(int n, const double* x, const double* w, const double* y,
                       SplineNode* result, double* df, int* monotone, int mode);
