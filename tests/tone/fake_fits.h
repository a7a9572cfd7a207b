// Stand-ins for the spline and S-curve fits, linked into the curve-choice
// tests instead of the real ones (which that program does not link), so
// that each test sets the criteria, proposals and failures the choice has
// to handle.
#pragma once

struct FakeFits {
  double scurve_result = 1.0;    // what scurve_fit returns (F)
  int spline_proposal = 7;       // what smooth_spline returns
  double spline_criterion = 0;   // P
  int monotone = 1;              // monotonicity flag of smooth_spline
  bool inversion_fails = false;  // invert_spline switches to the S-curve
  int scurve_calls = 0, spline_calls = 0, invert_calls = 0;
};

// Reset by every test; read by the fakes.
extern FakeFits fake_fits;
