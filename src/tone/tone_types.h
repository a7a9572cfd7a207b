// Value types shared by the tone-curve stages: the (gray, reflectance)
// point table, the reflectance-sorted knots and the smoothing spline nodes.
#pragma once

// One point of the gray-to-reflectance table; for a bar target's nonlinear
// table, reflectance holds the input value of the pair.
struct GreyReflectancePair {
  double gray;         // image gray
  double reflectance;  // target reflectance 0..1
};

// One density point sorted by reflectance; b, c, d hold the inverse spline
// segment that starts at this knot once the spline fits have run.
struct ReflectanceKnot {
  double gray;         // the point's avg_gray (later its smoothed gray)
  double reflectance;  // the point's avg_reflectance
  double b, c, d;      // inverse spline coefficients, 0 until filled
  int patch;           // index of the point's record in g_test_pattern
};

// One node of a fitted cubic spline: on [x_i, x_{i+1}] the spline is
// a + b t + c t^2 + d t^3 with t = x - x_i; the last node has c = d = 0.
struct SplineNode {
  double x;  // abscissa
  double y;  // data value
  double d;  // cubic coefficient
  double c;  // quadratic coefficient (half the second derivative)
  double b;  // linear coefficient (first derivative)
  double a;  // fitted value at x
};
