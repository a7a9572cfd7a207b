// The S-curve (logistic) tone curve fitted by Levenberg-Marquardt.
#pragma once

#include <vector>

// Builds rs.sort_reflectance from the density points, sorted by reflectance;
// a previous table is released.
void set_up_sort_reflectance_pairs();

// qsort comparison of two ReflectanceKnot by reflectance: -1, 1 or 0.
int compare_reflectance_pairs(const void* a, const void* b);

// Fits gray(r) = a + k / (1 + exp(-(m r + c))). Returns chi-square, or +inf
// when the fit failed; on success sets g_a, g_c, g_k, g_m and scurve_gray.
double scurve_fit();

// The gray spreads the fit weighs the points of rs.sort_reflectance by: each
// point's trimmed standard deviation, a tenth of the smallest one where it
// is 0, all 1 when none is measured.
std::vector<double> scurve_sigmas();

// The reflectance for a gray value through the inverse S-curve, in 0..1.
double compute_scurve_grey_to_reflectance(double gray);

// --- building blocks of the fit; p is the parameter vector (k, c, m, a) ---

// Starting parameters from n points (x reflectance ascending, y gray).
// Returns 0, or 1 for fewer than two points, 2 when the points span no
// reflectance range, 3 when they span no gray range, 4 when the estimates
// are not finite.
int scurve_starting_values(int n, const double* x, const double* y, double p[4]);

// Chi-square at p, with its gradient beta and curvature alpha (upper triangle).
double partials(int n, const double* x, const double* y, const double* sig, const double p[4],
                double alpha[4][4], double beta[4]);

// Minimizes chi-square from the starting p; p receives the accepted
// parameters. Returns their chi-square, or +inf for a singular system.
double levmarq(int n, const double* x, const double* y, const double* sig, double p[4]);

// Scaled partial pivoting LU of the n x n matrix a (rows addressed through
// perm, never moved); scale is scratch. Returns 1, or 0 when singular.
int lu_decomp(double** a, int n, int* perm, double* scale);

// Solves with the factors of lu_decomp; b is replaced by the solution.
void lu_solve(double** a, double* b, int n, const int* perm);

// Ordinary least-squares line y = slope x + intercept over n points; a
// zero spread of x gives slope 0 and the mean of y.
void least_squares(int n, const double* x, const double* y, double* slope, double* intercept);
