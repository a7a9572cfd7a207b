// The shown frequency comes from the gray profile of the patch along the
// target's width: every pixel of the measuring area goes, through the
// run's geometry, into a bin a quarter period wide at the highest searched
// frequency; the profile's straight trend (the light's fall-off) is taken
// out, and the periodogram's highest peak is searched on a grid of a
// quarter of its main lobe's half-width, then refined by Brent's method.
#include "device_mtf/frequency_check.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "base/run_state.h"
#include "base/units.h"
#include "device_mtf/line_search.h"
#include "image/target_frame.h"
#include "image/working_image.h"

namespace {

// A patch's wave stands apart from its stated frequency by more than this.
const double kApart = 0.03;
// The searched frequencies reach from the stated one over this to it times
// this: a data file a step off (1 cy/mm for 2, 10 for 8) lies inside.
const double kReach = 2.5;
// Bins across the shortest searched period.
const int kBinsPerPeriod = 4;
// More bins than this, or more bins times searched frequencies than the
// second: no patch of a real target (a 4800 ppi scan's patch at 0.8 times
// the Nyquist frequency needs a thirtieth of it); the patch is not judged.
const size_t kMostBins = size_t{1} << 18;
const double kMostWork = 1 << 28;
// A wave stands out when its amplitude is this many times the periodogram's
// median over the searched frequencies: white noise alone reaches a power
// of 25 times its median at one frequency with odds of 3e-8, and edges of
// neighbouring patches inside the area raise the median with them.
const double kStandsOut = 5;

// The profile: mean gray per bin, and the pixels in it.
struct Profile {
  double x0 = 0, width = 0;  // first bin's left edge and bin width, target mm
  std::vector<double> gray, count;
};

bool bin_pixels(const TargetPatch& p, double bin_width, Profile* out) {
  const double x0 = p.area_x[0], x1 = p.area_x[1], y0 = p.area_y[0], y1 = p.area_y[2];
  if (!(x1 > x0 && y1 > y0) || !((x1 - x0) / bin_width < (double)kMostBins)) return false;
  out->x0 = x0, out->width = bin_width;
  const size_t bins = (size_t)std::ceil((x1 - x0) / bin_width);
  out->gray.assign(bins, 0);
  out->count.assign(bins, 0);
  double c_lo = INFINITY, c_hi = -INFINITY, r_lo = INFINITY, r_hi = -INFINITY;
  for (double x : {x0, x1})
    for (double y : {y0, y1}) {
      double c, r;
      target_mm_to_working(x, y, &c, &r);
      c_lo = std::fmin(c_lo, c), c_hi = std::fmax(c_hi, c);
      r_lo = std::fmin(r_lo, r), r_hi = std::fmax(r_hi, r);
    }
  c_lo = std::fmax(0.0, std::ceil(c_lo));
  r_lo = std::fmax(0.0, std::ceil(r_lo));
  c_hi = std::fmin((double)rs.g_total_image_width - 1, std::floor(c_hi));
  r_hi = std::fmin((double)rs.g_total_image_height - 1, std::floor(r_hi));
  double dx, dy, x_origin, y_origin;  // one column's step, and column 0 of the row
  working_to_target_mm(1, 0, &dx, &dy);
  working_to_target_mm(0, 0, &x_origin, &y_origin);
  dx -= x_origin, dy -= y_origin;
  for (double r = r_lo; r <= r_hi; r++) {
    double px, py;
    working_to_target_mm(0, r, &px, &py);
    for (double c = c_lo; c <= c_hi; c++) {
      const double x = px + dx * c, y = py + dy * c;
      if (x < x0 || x >= x1 || y < y0 || y > y1) continue;
      const size_t k = (size_t)((x - x0) / bin_width);
      if (k >= bins) continue;
      out->gray[k] += image_pixel((long)c, (long)r);
      out->count[k]++;
    }
  }
  for (size_t k = 0; k < bins; k++)
    if (out->count[k] > 0) out->gray[k] /= out->count[k];
  return true;
}

// Takes the weighted straight line out of the profile; false when it holds
// too few bins for one.
bool detrend(Profile& p) {
  double n = 0, sx = 0, sg = 0, sxx = 0, sxg = 0;
  size_t used = 0;
  for (size_t k = 0; k < p.gray.size(); k++) {
    const double w = p.count[k], x = (double)k, g = p.gray[k];
    if (w == 0) continue;
    used++;
    n += w, sx += w * x, sg += w * g, sxx += w * x * x, sxg += w * x * g;
  }
  const double det = n * sxx - sx * sx;
  if (used < 8 || !(det > 0)) return false;
  const double b = (n * sxg - sx * sg) / det, a = (sg - b * sx) / n;
  for (size_t k = 0; k < p.gray.size(); k++)
    if (p.count[k] > 0) p.gray[k] -= a + b * (double)k;
  return true;
}

// The profile's amplitude at frequency f (cycles/mm) by the weighted
// Fourier sum, its phasor advanced bin by bin.
double amplitude(const Profile& p, double f) {
  const double step = 2 * kPi * f * p.width;
  const std::complex<double> turn(std::cos(step), -std::sin(step));
  std::complex<double> phasor(std::cos(0.5 * step), -std::sin(0.5 * step)), sum = 0;
  double n = 0;
  for (size_t k = 0; k < p.gray.size(); k++, phasor *= turn) {
    sum += p.count[k] * p.gray[k] * phasor;
    n += p.count[k];
  }
  return 2 * std::abs(sum) / n;
}

}  // namespace

double shown_frequency(const TargetPatch& p, double f_lo, double f_hi) {
  if (!(f_lo > 0 && f_hi > f_lo) || !rs.g_image_array) return 0;
  Profile profile;
  if (!bin_pixels(p, 1 / (kBinsPerPeriod * f_hi), &profile)) return 0;
  if (!detrend(profile)) return 0;
  const double length = p.area_x[1] - p.area_x[0];
  const double grid = 1 / (4 * length);
  if ((f_hi - f_lo) / grid * (double)profile.gray.size() > kMostWork) return 0;
  double best = f_lo, best_a = -1;
  std::vector<double> amplitudes;
  for (double f = f_lo; f <= f_hi; f += grid) {
    amplitudes.push_back(amplitude(profile, f));
    if (amplitudes.back() > best_a) best = f, best_a = amplitudes.back();
  }
  std::nth_element(amplitudes.begin(), amplitudes.begin() + amplitudes.size() / 2,
                   amplitudes.end());
  const double median = amplitudes[amplitudes.size() / 2];
  const LineMinimum m =
      line_minimum([&](double f) { return -amplitude(profile, f); }, std::fmax(f_lo, best - grid),
                   std::fmin(f_hi, best + grid), best, grid * 1e-3);
  // One gray level of an 8-bit scan is the least wave that counts.
  const double a = -m.fx;
  if (a < kStandsOut * median || a < rs.g_max_pixel_value / 255.0) return 0;
  return m.x;
}

std::string sine_frequency_mismatch() {
  // The Nyquist frequency along the target's width, cycles per target mm.
  const double nyquist = rs.g_ppi_horz / (2 * kMmPerInch);
  int judged = 0, apart = 0;
  const TargetPatch* worst = nullptr;
  double worst_shown = 0, worst_off = 0;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind != 0 || !(p.frequency > 0) || !(p.frequency < 0.8 * nyquist)) continue;
    const double shown =
        shown_frequency(p, p.frequency / kReach, std::fmin(p.frequency * kReach, 0.95 * nyquist));
    if (shown == 0) continue;
    judged++;
    const double off = std::fabs(shown / p.frequency - 1);
    if (off <= kApart) continue;
    apart++;
    if (off > worst_off) worst = &p, worst_shown = shown, worst_off = off;
  }
  if (judged < 2 || 2 * apart <= judged) return "";
  char text[160];
  snprintf(text, sizeof text,
           "%d of %d patches more than 3 %% off; the one stated at %g cy/mm shows %.2f", apart,
           judged, worst->frequency, worst_shown);
  return text;
}
