// What a correct measurement of a generated target must find: the device's
// transfer function per patch and the best a whole-pixel peak/valley search
// can see in the rendered pixels.
#pragma once

#include <string>
#include <vector>

#include "target_generator/layout.h"
#include "target_generator/render.h"

// Gaussian PSF times the pixel aperture |sin(pi f p) / (pi f p)|, p the pixel
// pitch in mm along the measuring direction.
double device_mtf(double sigma_mm, double pitch_mm, double f);

// Contrast of a square wave of frequency f through the same device: the
// series 4/pi * sum over odd k of (-1)^((k-1)/2) T(k f) / k, T the signed
// transfer function.
double device_ctf(double sigma_mm, double pitch_mm, double f);

// Largest (Rp - Rv) / (Rp + Rv) over pairs of whole pixels of one upright
// scan row inside the patch's measuring area whose distance is the half
// period, rounded down or up (the valley probes reach 1 % of the half period
// either way). Rows are not averaged. `img` holds the reflectance each pixel
// stands for.
double grid_limited_modulation(const ReflectanceImage& img, const Placement& pl, const Patch& p);

struct PatchTruth {
  std::string name;
  double frequency;   // cycles/mm
  double modulation;  // target modulation
  double device;      // device MTF (sine) or CTF (bar)
  double grid;        // grid-limited modulation divided by the target modulation
};

std::vector<PatchTruth> patch_truths(const TargetDesign& t, const Placement& pl,
                                     const ReflectanceImage& img, double sigma_mm);
