// Density patch measurement: a gray histogram per patch, 16 % of the pixels
// trimmed from each end as fliers, nearly equal densities folded into one
// averaged point, and a plausibility test of the image polarity.
#include "tone/density.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/allocation.h"
#include "base/mtfexit.h"
#include "base/report_output.h"
#include "base/rounding.h"
#include "base/run_state.h"
#include "image/area_walk.h"
#include "image/working_image.h"
#include "tone/tone_curve.h"

// Reflectance ratios of density differences 0.04 and 0.008: 10^0.04, 10^0.008.
static const double kFoldRatioFewPatches = 1.0964782;
static const double kFoldRatioManyPatches = 1.0185914;
static const int kManyPatches = 17;

template <typename Sample>
static void count_row(const Sample* pixels, long n, int max, std::vector<int>& histogram) {
  for (long c = 0; c < n; c++)
    if (pixels[c] <= max) histogram[pixels[c]]++;
}

// Counts the gray values of the patch's measuring area into `histogram`.
// Pixels outside the image, and values beyond the bit depth, have no bin;
// the columns are clipped to the image, so a row inside it is read straight.
static void fill_histogram(int patch, std::vector<int>& histogram) {
  std::fill(histogram.begin(), histogram.end(), 0);
  start_area_walk(patch);
  const int max = rs.g_max_pixel_value;
  const long last_col = (long)rs.g_total_image_width - 1;
  while (next_ep_pair(patch)) {
    const long first = rs.g_lc > 0 ? rs.g_lc : 0, last = rs.g_rc < last_col ? rs.g_rc : last_col;
    if (first > last || !image_contains(first, rs.g_cr)) continue;
    const size_t at = (size_t)rs.g_cr * rs.g_total_image_width + (size_t)first;
    if (rs.g_bytes_per_pixel == 2)
      count_row((const unsigned short*)rs.g_image_array + at, last - first + 1, max, histogram);
    else
      count_row((const unsigned char*)rs.g_image_array + at, last - first + 1, max, histogram);
  }
}

void compute_densities(unsigned white, unsigned black) {
  if (rs.g_max_pixel_value < 1) {
    fprintf(stderr, "mtf: no gray range to measure density patches (maximum gray %d)\n",
            rs.g_max_pixel_value);
    mtfexit(-1);
  }
  std::vector<int> histogram((size_t)rs.g_max_pixel_value + 1);
  int measured = 0;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    if (rs.g_test_pattern[i].kind != 1) continue;
    fill_histogram((int)i, histogram);
    if (i != white && i != black) {
      histogram[0] = 0;
      histogram[rs.g_max_pixel_value] = 0;
    }
    measured++;
    compute_density_stats(histogram.data(), i, white, black);
  }
  fold_equal_densities(measured);
  choose_tone_curve();
}

// A patch without counted pixels: empty statistics, and no point of the
// tone curve. Limits that would come from it are left wide open.
static void record_empty_patch(TargetPatch& p, unsigned patch, unsigned white, unsigned black) {
  p.gray_min = p.gray_max = 0;
  p.kept_count = p.stat_count = 0;
  p.stat_mean = p.mean_gray = p.stat_sd = 0;
  p.avg_reflectance = p.avg_gray = 0;
  p.kind = kEmptyDensityPatch;
  if (patch == white) rs.g_high_throw_out = rs.g_max_pixel_value;
  if (patch == black) rs.g_low_throw_out = 0;
  report_printf(
      "\nWARNING: Density patch %s has no usable pixel in the image;"
      " it is left out of the tone curve.\n",
      p.name);
}

// Removes `remove` pixels from the histogram walking from `from` toward
// `to` (step +1 or -1); returns the bin where the walk stopped, or `from`
// when it ran through. *sum loses gray x count of every removed pixel.
static int trim_end(int* h, int from, int to, int step, int remove, double* sum) {
  int remainder = remove;
  for (int g = from; step > 0 ? g <= to : g >= to; g += step) {
    if (h[g] == 0) continue;
    if (h[g] >= remainder) {
      h[g] -= remainder;
      *sum -= (double)g * remainder;
      return g;
    }
    *sum -= (double)g * h[g];
    remainder -= h[g];
    h[g] = 0;
  }
  return from;
}

void compute_density_stats(int* h, unsigned patch, unsigned white, unsigned black) {
  TargetPatch& p = rs.g_test_pattern[patch];
  const int max = rs.g_max_pixel_value;
  int lo = 0;
  while (lo <= max && h[lo] == 0) lo++;
  if (lo > max) {
    record_empty_patch(p, patch, white, black);
    return;
  }
  int hi = max;
  while (h[hi] == 0) hi--;
  p.gray_min = lo;
  p.gray_max = hi;

  double n = 0, sum = 0;
  for (int g = lo; g <= hi; g++) {
    n += h[g];
    sum += (double)g * h[g];
  }
  p.stat_mean = sum / n;
  p.stat_count = (int)(0.32 * n);
  const int e = NINT(0.16 * n);
  const double kept = n - 2.0 * e;
  p.kept_count = NINT(kept);

  const int new_lo = trim_end(h, lo, hi, +1, e, &sum);
  const int new_hi = trim_end(h, hi, new_lo, -1, e, &sum);
  p.mean_gray = sum / kept;

  double squares = 0;
  for (int g = new_lo; g <= new_hi; g++) squares += h[g] * (g - p.mean_gray) * (g - p.mean_gray);
  // A single kept pixel has no spread (and would divide 0 by 0).
  p.stat_sd = kept > 1 ? std::sqrt(squares / (kept - 1)) : 0;

  if (patch == white) rs.g_high_throw_out = p.gray_max;
  if (patch == black) rs.g_low_throw_out = 0.5 * p.mean_gray;
}

static const char kFoldingNoMemory[] = "mtf: out of memory while folding density patches\n";

// Returns a dissolved group's members (head included) to separate points.
static void dissolve_group(unsigned* group) {
  for (unsigned m = 1; m <= group[0]; m++) {
    TargetPatch& p = rs.g_test_pattern[group[m]];
    p.avg_reflectance = p.reflectance;
    p.avg_gray = p.mean_gray;
    snprintf(p.label, sizeof p.label, "%s", p.name);
    p.kind = 1;
  }
  rs.number_unique_density_patches += (int)group[0] - 1;
}

// Of two or more groups only a single one of exactly four members stays.
static void keep_surviving_group() {
  const int formed = rs.number_of_averages;
  if (formed < 2) return;
  int survivor = 0;
  for (int g = 1; g <= formed; g++) {
    if (rs.avg_index[g][0] != 4) continue;
    survivor = survivor == 0 ? g : -1;
  }
  for (int g = 1; g <= formed; g++) {
    if (g == survivor) continue;
    dissolve_group(rs.avg_index[g]);
    free(rs.avg_index[g]);
    rs.avg_index[g] = nullptr;
  }
  if (survivor > 0) {
    rs.avg_index[1] = rs.avg_index[survivor];
    if (survivor != 1) rs.avg_index[survivor] = nullptr;
  }
  rs.number_of_averages = survivor > 0 ? 1 : 0;
}

// avg_index has room for nine groups of nine members; a target with many
// density patches could need more, so both are sized by the patch count.
void fold_equal_densities(int measured) {
  free_density_groups();
  rs.number_unique_density_patches = 0;
  const unsigned n = rs.g_number_of_patches;
  const size_t slots = n + 2 > 10 ? n + 2 : 10;
  rs.avg_index = (unsigned**)calloc_or_end(slots, sizeof(unsigned*), kFoldingNoMemory);
  const double t = measured < kManyPatches ? kFoldRatioFewPatches : kFoldRatioManyPatches;
  TargetPatch* tp = rs.g_test_pattern;
  for (unsigned i = 0; i < n; i++) {
    if (tp[i].kind != 1) continue;
    rs.number_unique_density_patches++;
    tp[i].avg_reflectance = tp[i].reflectance;
    tp[i].avg_gray = tp[i].mean_gray;
    unsigned* group = nullptr;
    for (unsigned j = i + 1; j < n; j++) {
      if (tp[j].kind != 1) continue;
      const double ri = tp[i].reflectance, rj = tp[j].reflectance;
      if (!(std::fmax(ri, rj) / std::fmin(ri, rj) < t)) continue;
      if (!group) {
        group = (unsigned*)calloc_or_end(slots, sizeof(unsigned), kFoldingNoMemory);
        rs.avg_index[++rs.number_of_averages] = group;
        snprintf(tp[i].label, sizeof tp[i].label, "AVG");
        group[0] = 1;
        group[1] = i;
      }
      const unsigned k = group[0];
      tp[i].avg_reflectance = (rj + k * tp[i].avg_reflectance) / (k + 1);
      tp[i].avg_gray = (tp[j].mean_gray + k * tp[i].avg_gray) / (k + 1);
      tp[j].kind = 2;
      group[0] = k + 1;
      group[k + 1] = j;
    }
  }
  keep_surviving_group();
}

void test_for_image_polarity(unsigned white) {
  unsigned brightest = 0;
  double best = 0.0;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    if (rs.g_test_pattern[i].mean_gray > best) {
      best = rs.g_test_pattern[i].mean_gray;
      brightest = i;
    }
  }
  if (rs.density_order_correction == 1)
    report_printf("\nATTN: Density ordering in datafile was automatically corrected\n");
  if (brightest != white) {
    report_printf("\nPOSSIBLE PROBLEM WITH IMAGE PIXEL VALUES:");
    report_printf("\n  if TgtReflect vs MeasImgGray sequence is correct, probably no problem.");
    report_printf("\n  otherwise,if 8bpp, try reversing image polarity (Menu option f).");
    report_printf("\n            if 16bpp, image may be signed integer, which prg cant handle.\n");
  }
}
