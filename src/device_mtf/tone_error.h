// The tone curve's share of the standard error of a device MTF. The curve
// is built from the density points, whose grays are known only so well,
// and every pixel of a patch is read through the same curve: its error is
// shared by all of them, so the fit's residuals cannot show it.
#pragma once

#include <functional>
#include <vector>

class GraySpline;

class ToneError {
 public:
  using Curve = std::function<double(double)>;

  // Reads the run's curve code and density points after the curve choice.
  // `spline` is the run's spline curve when the device fit reads through
  // one (codes 7 and 8), else null.
  explicit ToneError(const GraySpline* spline);

  // The standard error the curve gives the MTF A / (a m) of a fitted
  // sinusoid of mean reflectance a, amplitude A and target modulation m.
  double mtf_se(double a, double A, double m) const;

  // Grays per unit reflectance of the curve at reflectance r; 0 where the
  // curve in force is unknown.
  double gray_slope(double r) const;

 private:
  void interpolating_curve(const GraySpline* spline);
  void least_squares_curve(bool logistic);
  double changed_reflectance(const Curve& shift, double r) const;

  // The curve in force as gray of reflectance.
  Curve gray_;
  // The independent changes of that gray, one per source of error (a
  // density point's gray, or the curve's error between its points).
  std::vector<Curve> shifts_;
};
