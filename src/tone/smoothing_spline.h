// Cubic smoothing spline with the smoothing parameter chosen by Brent's
// search (cross-validation or a target df). Every fit is O(n): the banded
// system is factored as L D L^T and only the band of its inverse is formed.
#pragma once

#include "tone/tone_types.h"

// How find_smooth_spline treats the points.
enum class SplineMode : unsigned char {
  interpolating,  // through every point (lambda 0)
  smoothing,      // lambda chosen by cross-validation, at most n degrees of freedom
};

// find_smooth_spline's refusals of its points; any other non-zero result is
// a code of the band solver. The report prints the code of a failed fit, so
// they stay numbers.
constexpr int kSplineTooFewPoints = 1;
constexpr int kSplineXNotIncreasing = 5;
constexpr int kSplineWeightNotPositive = 6;

// Fits n points (x strictly increasing, w > 0). Fills result[0..n-1], *df
// and *monotone. Returns 0, kSplineTooFewPoints (fewer than 5 points),
// kSplineXNotIncreasing, kSplineWeightNotPositive or a code of the band
// solver.
int find_smooth_spline(int n, const double* x, const double* w, const double* y, SplineNode* result,
                       double* df, int* monotone, SplineMode mode);

// 1 when every step v[i+1] - v[i] is non-zero and has the sign of
// `direction` (so a direction of 0 is never followed); 1 for n < 2.
int steps_follow(const double* v, int n, double direction);

// steps_follow in the direction v[n-1] - v[0].
int strictly_monotone(const double* v, int n);

// Allocators of the tone-curve stages: a failure prints its message to
// standard output and the report file and ends the program with status -1.
double* NewVector(int n);
SplineNode* NewSplineVector(int n);
double** newMatrix(int rows, int cols);
void freeMatrix(double** m);

// The banded system of one smoothing problem, built once from the points by
// spline_system_setup (which needs n >= 3). Interior indices run 1..n-2.
struct SplineSystem {
  int n;
  const double* w;
  const double* y;
  double* h;      // x[i+1] - x[i], i = 0..n-2
  double* ih;     // 1 / h[i]
  double* qdiag;  // Q[i][i] = -(1/h[i-1] + 1/h[i])
  double* t;      // diagonal of T: 2 (h[i-1] + h[i]) / 3
  double** qwq;   // bands 0, 1, 2 of Q^T W Q: qwq[k][i] = (Q^T W Q)[i][i+k]
  double* qty;    // Q^T y, the second divided differences
  double* u;      // solution of B u = Q^T y: the quadratic coefficients, 0 at both ends
  double* e;      // Q u
  double* fit;    // fitted values y - lambda w e
  double** band;  // work: L (rows 0, 1), D (row 2), band of B^-1 (rows 3, 4, 5)
};

void spline_system_setup(SplineSystem* s, int n, const double* x, const double* w, const double* y);
void spline_system_free(SplineSystem* s);

// One fit at the smoothing parameter lambda >= 0. Writes u, e, fit and the
// cross-validation score, df = n - lambda tr(...) and the monotonicity flag
// (the fit's steps in the direction of the data, y[n-1] - y[0]).
// Returns 0, -k when pivot k of the factor is not positive, or k + 10 when a
// diagonal of the factor is not positive while the inverse band is formed.
int splcal(SplineSystem* s, double lambda, double* score, double* df, int* monotone);

// What Brent's search for lambda minimizes.
enum class LambdaCriterion : unsigned char {
  target_df,         // (target - df)^2, with the target passed in *df
  cross_validation,  // the cross-validation score
};

// Brent's search for lambda by the criterion. *lambda <= 0 on entry means no
// starting value. Leaves the system holding the last fit; returns 0 or the
// first non-zero code of splcal.
int fmm(SplineSystem* s, double* crit, double* df, double* lambda, LambdaCriterion criterion,
        int* monotone);
