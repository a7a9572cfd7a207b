// The run's spline tone curve (codes 7 and 8) the way the curve is fitted:
// gray as a natural cubic spline of reflectance, solved for reflectance at
// each gray. mtf evaluates the curve through a second spline, of reflectance
// against gray through the same points; the two agree at the density points
// and part between them, most where the gray flattens towards white.
#pragma once

#include <vector>

#include "tone/tone_types.h"

// A change of the points a curve is built on.
struct CurveChange {
  int leave_out = -1;  // index of the point left out
  int moved = -1;      // index of the point whose gray moves
  double by = 0;       // grays it moves by
};

class GraySpline {
 public:
  // Fits the spline through the points the curve in force passes through
  // (the measured grays for code 7, the smoothing spline's grays for code
  // 8, which makes it the smoothing spline itself). Reads rs.g_followcurve
  // and rs.sort_reflectance after the curve choice. False when the curve in
  // force is no spline or its points are not strictly monotone both ways.
  // The change leaves out one point of rs.sort_reflectance or moves one
  // point's gray, for how the curve follows its points.
  bool fit_run_curve(const CurveChange& change = CurveChange());

  // The gray of reflectance r on the spline; beyond the end points, along
  // the end tangents.
  double gray(double r) const;

  // The reflectance in [0, 1] whose gray on the spline is `gray`, solved on
  // its segment; beyond the end points, along the end tangents.
  double reflectance(double gray) const;

  // reflectance() of the grays first, first + 1, ..., first + count - 1
  // into out, at a few steps per gray.
  void reflectances(int first, int count, float* out) const;

 private:
  bool beyond_ends(double gray, double* r) const;

  std::vector<SplineNode> node_;  // knots in rising reflectance
  double rising_ = 1;             // +1 when gray rises with reflectance, -1 when it falls
};
