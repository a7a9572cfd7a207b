/*
 * Adds k times the discrete Laplacian to a reflectance image in place, and gives the gain this has
 * on a sine.
 */
#include "target_generator/sharpen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/units.h"

void sharpen(ReflectanceImage& img, double k) {
  if (k <= 0 || img.width < 1 || img.height < 1) return;
  // Neighbours must come from this copy, as the loop overwrites img.
  const std::vector<float> in = img.value;
  const auto at = [&](int c, int r) {
    c = std::clamp(c, 0, img.width - 1), r = std::clamp(r, 0, img.height - 1);
    return static_cast<double>(in[static_cast<size_t>(r) * img.width + c]);
  };
  for (int r = 0; r < img.height; ++r)
    for (int c = 0; c < img.width; ++c) {
      const double x = at(c, r);
      const double around = at(c - 1, r) + at(c + 1, r) + at(c, r - 1) + at(c, r + 1);
      img.value[static_cast<size_t>(r) * img.width + c] = static_cast<float>(x + k * (4 * x - around));
    }
}

// With k = 0.1, columns alternating at u = 0.5, v = 0 gain 1.4.
double sharpening_gain(double k, double u, double v) {
  return 1 + 2 * k * (2 - std::cos(2 * kPi * u) - std::cos(2 * kPi * v));
}
