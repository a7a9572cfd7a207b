// The S-curve (logistic) tone curve fitted by Levenberg-Marquardt.
#pragma once

// Builds rs.sort_reflectance from the density points, sorted by reflectance.
void set_up_sort_reflectance_pairs();

// Fits gray(r) = a + k / (1 + exp(-(m r + c))). Returns chi-square, or +inf
// when the fit failed; on success sets g_a, g_c, g_k, g_m and scurve_gray.
double scurve_fit();

// The reflectance for a gray value through the inverse S-curve.
double compute_scurve_grey_to_reflectance(double gray);
