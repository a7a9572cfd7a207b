// A JPEG stores each 8 x 8 block as the coefficients of its discrete cosine
// transform, each rounded to a multiple of its step. A wave across a patch
// meets the blocks at every phase, and in each its coefficients round
// differently: well above a step the roundings scatter and average out
// over the patch's many blocks, but a coefficient below half a step is
// dropped in every block alike, which removes that part of the wave. What
// is left is a change of the wave's amplitude shared by all blocks, which
// the fit's residuals cannot show: it is found here by passing the wave
// through the rounding at the phases the blocks meet it at. The wave the
// file shows may be what is left of a larger one (a wave whose rounding
// keeps little or nothing of it looks like a weak one), so the rounding is
// taken at the larger of the measured amplitude and the amplitude below
// which it keeps less than half of a wave. The wave is
// taken along the block's rows or columns, whichever is nearer its
// direction (the skew of a target is a few degrees), with the steps of
// both orientations since the working image may be the stored one turned
// by a quarter; the larger change serves as the standard error.
#include "device_mtf/lossy_error.h"

#include <algorithm>
#include <cmath>

#include "base/units.h"

namespace {

std::vector<int> g_steps;  // empty: lossless

const int kBlock = 8;
// Phases a wave meets the blocks at: the change of its amplitude is the
// mean over them.
const int kPhases = 32;

// The JPEG transform's factor of basis function k.
double basis_scale(int k) { return k == 0 ? std::sqrt(0.5) : 1.0; }

double basis(int k, int x) { return std::cos((2 * x + 1) * k * kPi / (2 * kBlock)); }

// The amplitude a wave of u cycles per pixel and amplitude A (grays) keeps
// through the rounding of a block constant across the wave, with the
// steps `step[k]` of its coefficients (k along the wave): the in-phase part
// of the rounded blocks, averaged over the phases (without rounding it is A
// itself, the mean of cos^2 over the phases being 1/2). The block's transform
// F(k) = sqrt(2) C(k) sum_x f(x) cos((2x + 1) k pi / 16) and its inverse
// f(x) = sum_k C(k) F(k) cos(...) / (4 sqrt(2)) are those of the 8 x 8
// transform for a block whose rows are all alike.
double rounded_amplitude(double u, double A, const int step[kBlock]) {
  double in_phase = 0;
  for (int j = 0; j < kPhases; j++) {
    const double phase = 2 * kPi * (j + 0.5) / kPhases;
    double f[kBlock], rounded[kBlock] = {};
    for (int x = 0; x < kBlock; x++) f[x] = A * std::cos(2 * kPi * u * x + phase);
    for (int k = 0; k < kBlock; k++) {
      double F = 0;
      for (int x = 0; x < kBlock; x++) F += f[x] * basis(k, x);
      F *= std::sqrt(2.0) * basis_scale(k);
      if (step[k] > 0) F = step[k] * std::round(F / step[k]);
      for (int x = 0; x < kBlock; x++)
        rounded[x] += basis_scale(k) * F * basis(k, x) / (4 * std::sqrt(2.0));
    }
    for (int x = 0; x < kBlock; x++) in_phase += rounded[x] * std::cos(2 * kPi * u * x + phase);
  }
  return in_phase * 2 / (kBlock * kPhases);
}

// The amplitude below which the rounding keeps less than half of the
// wave, by bisection: from nothing kept at no amplitude to most of it kept
// at twice the largest step, where every coefficient the wave has lies
// well above its step.
double half_kept(double u, const int step[kBlock]) {
  double lo = 0, hi = 2 * *std::max_element(step, step + kBlock);
  for (int i = 0; i < 40; i++) {
    const double mid = 0.5 * (lo + hi);
    (rounded_amplitude(u, mid, step) < 0.5 * mid ? lo : hi) = mid;
  }
  return hi;
}

}  // namespace

void set_lossy_steps(const std::vector<int>& steps) {
  g_steps = steps.size() == kBlock * kBlock ? steps : std::vector<int>();
}

double lossy_amplitude_se(double kc, double kr, double amplitude) {
  if (g_steps.empty() || !(amplitude > 0)) return 0;
  const double u = std::fmax(std::fabs(kc), std::fabs(kr)) / (2 * kPi);
  double change = 0;
  for (bool rows : {true, false}) {
    int step[kBlock];
    for (int k = 0; k < kBlock; k++) step[k] = g_steps[rows ? k : kBlock * k];
    const double A = std::fmax(amplitude, half_kept(u, step));
    change = std::fmax(change, std::fabs(rounded_amplitude(u, A, step) - A));
  }
  return change;
}
