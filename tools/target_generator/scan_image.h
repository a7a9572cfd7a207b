// The scan as stored: gray values from reflectance through a tone curve,
// sensor noise, quantisation to 8 or 16 bits, and the whole-scan turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "target_generator/render.h"

enum class ToneKind { linear, gamma, scurve, srgb };

struct ToneCurve {
  ToneKind kind = ToneKind::linear;
  double param =
      0;  // gamma: the exponent (gray = R^(1/gamma)); S-curve: steepness per density unit
  // Gray as a fraction of full scale for reflectance r.
  double gray_fraction(double r) const;
  // Reflectance of a gray given as a fraction of full scale (the inverse).
  double reflectance(double v) const;
  // Parses "linear", "gamma", "gamma:G", "s", "s:K", "srgb"; false for
  // anything else.
  bool parse(const std::string& text);
};

struct ScanImage {
  int width = 0, height = 0;
  int bits = 8;
  std::vector<uint16_t> value;  // row-major
  int max_value() const { return (1 << bits) - 1; }
  uint16_t at(int col, int row) const { return value[static_cast<size_t>(row) * width + col]; }
};

// Noise is Gaussian with standard deviation noise_fraction of full scale,
// from a generator seeded with `seed` (same seed, same image).
ScanImage quantise(const ReflectanceImage& r, const ToneCurve& tone, int bits,
                   double noise_fraction, uint64_t seed);

// The reflectance each pixel of a quantised scan stands for, through the
// inverse tone curve.
ReflectanceImage reflectance_seen(const ScanImage& scan, const ToneCurve& tone);

// The scan turned clockwise by 0, 90, 180 or 270 degrees.
ScanImage turn_clockwise(const ScanImage& in, int degrees);

// Every value v becomes max - v.
void invert_values(ScanImage& img);

// Where upright-scan position (col, row) lands when a scan of width x height
// pixels is turned clockwise by `degrees`.
void turn_point_clockwise(int degrees, int width, int height, double& col, double& row);
