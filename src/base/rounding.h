// Rounding of image coordinates and counts to whole pixels, shared by
// every stage.
#pragma once

#include <climits>
#include <cmath>

// Rounds to the nearest int, halves upward (2.5 -> 3, -2.5 -> -2).
// Inline and without library calls: the peak search rounds every probe
// position with it. Inside the int range the floor f comes from the
// truncation, and value - f is exact, so the half compares exactly.
// Out-of-range and undefined coordinates land far outside every image
// instead of invoking an undefined conversion.
inline int NINT(double value) {
  if (value > -2147483648.0 && value < 2147483647.0) {
    const int t = (int)value;
    const int f = t - (value < t);
    return f + (value - f >= 0.5);
  }
  if (std::isnan(value)) return INT_MIN;
  return value > 0 ? INT_MAX : INT_MIN;
}

// NINT(value) for a value at least as large as one that rounded to
// `previous`, as the positions of a forward scan are: NINT(value) = k exactly
// when k - 0.5 <= value < k + 0.5 (both bounds exact in double), so a value
// still below previous + 0.5 or previous + 1.5 needs no conversion.
inline int NINT_after(double value, int previous) {
  if (value < previous + 0.5) return previous;
  if (previous < INT_MAX && value < previous + 1.5) return previous + 1;
  return NINT(value);
}
