// Rounding of image coordinates and counts to whole pixels, shared by
// every stage.
#pragma once

#include <climits>
#include <cmath>

// Rounds to the nearest int, halves upward (2.5 -> 3, -2.5 -> -2).
// Inline: the peak search rounds every probe position with it.
// Out-of-range and undefined coordinates land far outside every image
// instead of invoking an undefined conversion.
inline int NINT(double value) {
  if (std::isnan(value)) return INT_MIN;
  const double f = std::floor(value);
  const double r = (value - f < 0.5) ? f : std::ceil(value);
  if (r >= (double)INT_MAX) return INT_MAX;
  if (r <= (double)INT_MIN) return INT_MIN;
  return (int)r;
}
