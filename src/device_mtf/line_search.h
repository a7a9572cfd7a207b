// One-dimensional minimisation without derivatives.
#pragma once

#include <functional>

struct LineMinimum {
  double x, fx;
  int evaluations;
};

// Brent's method (golden section with parabolic steps) for the minimum of
// f on [lo, hi], starting from `start` inside it, until the bracket is
// narrower than about 2 tol. f is assumed unimodal on the interval.
LineMinimum line_minimum(const std::function<double(double)>& f, double lo, double hi, double start,
                         double tol);
