// Profile analysis: the phase of the sine wave in a profile, the peak and
// valley search that pairs every peak with the valleys half a period to
// either side, modulation samples in reflectance space, and their reduction
// to the peak and average MTF (CTF for bar targets) of a patch.
#include "sine/peaks.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/allocation.h"
#include "base/problems.h"
#include "base/rounding.h"
#include "base/run_state.h"
#include "image/working_image.h"
#include "sine/aliasing.h"
#include "sine/sine_report.h"
#include "tone/tone_curve.h"

// The position of the first peak: the phase u (or u + h) whose samples one
// half period apart differ most on average; -1 when no pair of usable
// samples exists. Sums and count are kept in double precision.
static double find_phase(const int* profile, double W, double P, double h) {
  double phase = -1, best = 0;
  for (double u = 0; u < P && W - h > u; u += 1) {
    double s0 = 0, s1 = 0, count = 0;
    for (double v = u; v < W - h; v += P) {
      const int a = profile[NINT(v)], b = profile[NINT(v + h)];
      if (a < 0 || b < 0) continue;
      s0 += a;
      s1 += b;
      count += 1;
    }
    if (count > 0 && std::fabs((s0 - s1) / count) > best) {
      best = std::fabs((s0 - s1) / count);
      phase = s1 > s0 ? u + h : u;
    }
  }
  return phase;
}

unsigned char* diagnostic_row(int first_col, int first_row, int W) {
  if (rs.g_image_array_modified && image_contains(first_col, first_row) &&
      image_contains((long)first_col + W, first_row))
    return rs.g_image_array_modified + (size_t)first_row * rs.g_total_image_width + first_col;
  return nullptr;
}

void analyse_profile(int patch, const int* profile, int first_col, int last_col, int W,
                     double alias_threshold, double period, double half_period, int rows_summed,
                     unsigned char* marks, ProfileFindings* found) {
  found->alias = AliasFinding();
  found->pairs.per_peak.clear();
  found->pairs.sums.clear();
  if (half_period > 0.95 && rs.g_test_pattern[patch].image_frequency >= alias_threshold)
    found->alias = alias_find(profile, last_col - first_col, period);
  const double phase = find_phase(profile, (double)W, period, half_period);
  if (phase >= 0 && period > 0 && rows_summed > 0)
    search_peaks(profile, marks, 0, (double)W, period, half_period, phase, &found->pairs);
}

short record_profile(int patch, unsigned short alias_count, int rows_summed,
                     const ProfileFindings& found) {
  const int o = alias_count_rule(alias_count, alias_record(found.alias));
  store_peak_pairs(patch, rows_summed, found.pairs);
  return (short)o;
}

short alias_and_peak(int patch, int* profile, unsigned short alias_count, int first_col,
                     int last_col, int W, double alias_threshold, double period, double half_period,
                     int first_row, int rows_summed) {
  ProfileFindings found;
  analyse_profile(patch, profile, first_col, last_col, W, alias_threshold, period, half_period,
                  rows_summed, diagnostic_row(first_col, first_row, W), &found);
  return record_profile(patch, alias_count, rows_summed, found);
}

static void ensure_room_for_two() {
  if (rs.limit_g_mod_array_cnt > rs.g_mod_array_cnt + 1) return;
  fprintf(stderr, "\nLimit_g_mod_array_cnt = %d is too small.  Increasing by 16.\n\n",
          rs.limit_g_mod_array_cnt);
  rs.limit_g_mod_array_cnt += 16;
  const size_t n = (size_t)rs.limit_g_mod_array_cnt;
  rs.g_modulation_array = (double*)realloc_or_end(
      rs.g_modulation_array, n, sizeof(double),
      "\nCan't re-allocate memory for g_modulation_array!!\n\n");
  rs.g_mod_peak_array = (unsigned short*)realloc_or_end(
      rs.g_mod_peak_array, n, sizeof(unsigned short),
      "\nCan't re-allocate memory for g_mod_peak_array!!\n\n");
  rs.g_mod_valley_array = (unsigned short*)realloc_or_end(
      rs.g_mod_valley_array, n, sizeof(unsigned short),
      "\nCan't re-allocate memory for g_mod_valley_array!!\n\n");
}

static void count_in(int* histogram, int gray) {
  if (histogram && gray >= 0 && gray <= rs.g_max_pixel_value) histogram[gray]++;
}

// Stores the sample of a peak sum p and a valley sum q over `rows` rows.
static void store_sample(int patch, int rows, int p, int q) {
  const double gp = (double)p / rows, gv = (double)q / rows;
  // A bar target's nonlinear table must hold both grays before either is looked up.
  if (rs.g_bartarget && rs.g_nonlinear) {
    bad_grey_check(1, gp);
    bad_grey_check(1, gv);
  }
  const double fp = GreyToReflectance(gp), fv = GreyToReflectance(gv);
  // Peak and valley both at reflectance 0 show no contrast at all.
  const double modulation = fp + fv == 0 ? 0 : (fp - fv) / (fp + fv);
  const int i = rs.g_mod_array_cnt++;
  rs.g_modulation_array[i] = modulation;
  rs.g_mod_peak_array[i] = (unsigned short)NINT(gp);
  rs.g_mod_valley_array[i] = (unsigned short)NINT(gv);
  if (rs.g_extended) {
    count_in(rs.g_test_pattern[patch].hist_high, NINT(gp));
    count_in(rs.g_test_pattern[patch].hist_low, NINT(gv));
  }
}

// The running lowest of the valley probes on one side of an expected peak.
// Successive probes, within one call and from one candidate to the next,
// often fall on the pixel probed just before; probing it again changes
// neither the lowest value nor the marks, so it is passed over, unless a
// peak mark has painted over that pixel since.
struct ValleySide {
  int lowest = INT_MAX;
  long last = LONG_MIN;  // pixel of the latest probe; none yet
  void painted_over(long pixel) {
    if (pixel == last) last = LONG_MIN;
  }
};

// Folds the probes around `centre` into side.lowest: three positions 0.01 h
// apart (fewer when rounding ends the sequence early); positions outside
// 0..W are not used, one beyond W ends the probes of this call. Inlined
// into the search, where the sides live in registers: measured 5 % of a
// skewed run faster than the call.
__attribute__((always_inline)) static inline void probe_valley(const int* profile,
                                                               unsigned char* mark_row,
                                                               double centre, double h, double W,
                                                               ValleySide& side) {
  const double step = 0.01 * h;
  const double end = centre + 0.01 * h;
  const double first = centre - 0.01 * h;
  int H = NINT(first);
  for (double y = first; y <= end; y += step) {
    H = NINT_after(y, H);
    if (H == side.last) continue;
    side.last = H;
    if (H > W) break;
    if (H < 0 || profile[H] < 0) continue;
    if (mark_row) mark_row[H] = 255;
    if (profile[H] < side.lowest) side.lowest = profile[H];
  }
}

void search_peaks(const int* profile, unsigned char* mark_row, double lowest, double highest,
                  double period, double half_period, double first_peak, PeakPairs* found) {
  const double W = highest, h = half_period;
  const double x = period / 20 + 0.75;
  const double reach = x < 1.5 ? x : NINT(x);
  const double step = x < 1.5 ? 0.5 * x * 0.9999999999 : 1;
  for (double g = first_peak; g <= W; g += period) {
    ValleySide right, left;
    int right_diff = 0, left_diff = 0;
    int right_peak = 0, right_valley = 0, left_peak = 0, left_valley = 0;
    int D = NINT(g - reach);
    for (double w = -reach; w <= reach; w += step) {
      const double C = g + w;
      D = NINT_after(C, D);
      if (D < lowest) continue;
      if (D > W) break;
      const int v = profile[D];
      if (v < 0) continue;
      if (mark_row) {
        mark_row[D] = 0;
        right.painted_over(D);
        left.painted_over(D);
      }
      probe_valley(profile, mark_row, C + h, h, W, right);
      probe_valley(profile, mark_row, C - h, h, W, left);
      if ((long)v - right.lowest > right_diff) {
        right_diff = v - right.lowest;
        right_peak = v;
        right_valley = right.lowest;
      }
      if ((long)v - left.lowest > left_diff) {
        left_diff = v - left.lowest;
        left_peak = v;
        left_valley = left.lowest;
      }
    }
    found->per_peak.push_back((unsigned char)((right_diff > 0) + (left_diff > 0)));
    if (right_diff > 0) found->sums.insert(found->sums.end(), {right_peak, right_valley});
    if (left_diff > 0) found->sums.insert(found->sums.end(), {left_peak, left_valley});
  }
}

void store_peak_pairs(int patch, int rows_summed, const PeakPairs& found) {
  const int* sum = found.sums.data();
  for (const unsigned char samples : found.per_peak) {
    ensure_room_for_two();
    for (int i = 0; i < samples; i++, sum += 2) store_sample(patch, rows_summed, sum[0], sum[1]);
  }
}

double FindPeaks(int* profile, unsigned char* mark_row, int patch, int rows_summed, double lowest,
                 double highest, double period, double half_period, double first_peak) {
  if (!(period > 0) || rows_summed <= 0) return 0;
  PeakPairs found;
  search_peaks(profile, mark_row, lowest, highest, period, half_period, first_peak, &found);
  store_peak_pairs(patch, rows_summed, found);
  return 0;
}

int compute_modulation(unsigned patch) {
  TargetPatch& p = rs.g_test_pattern[patch];
  const char* label = rs.g_bartarget ? "CTF" : "MTF";
  const int n = rs.g_mod_array_cnt;
  const double* m = rs.g_modulation_array;
  double mean = 0;
  int selected = -1;
  p.peak_modulation = 0;
  if (n > 0) {
    double max = -99999.99, sum = 0, squares = 0;
    for (int i = 0; i < n; i++) {
      if (m[i] > max) {
        max = m[i];
        selected = i;
      }
      sum += m[i];
      squares += m[i] * m[i];
    }
    mean = sum / n;
    const double variance = n > 1 ? squares / (n - 1) - n * mean * mean / (n - 1) : 0;
    p.stat_mean = p.avg_modulation = mean;
    p.stat_sd = variance > 0 ? std::sqrt(variance) : 0;
    p.peak_modulation = max;
  }
  // A target modulation of 0 has no transfer ratio; the patch reports 0.
  if (p.modulation == 0) {
    p.peak_mtf = p.avg_mtf = 0;
    char line[132];
    snprintf(line, sizeof line,
             "Target modulation of the %.3f cy/mm patch is 0: its %s is shown as 0\n", p.frequency,
             label);
    put_problem(line, 0);
  } else {
    p.peak_mtf = p.peak_modulation / p.modulation;
    p.avg_mtf = mean / p.modulation;
  }
  if (selected >= 0) {
    p.peak_gray = rs.g_mod_peak_array[selected];
    p.valley_gray = rs.g_mod_valley_array[selected];
  }
  return spec_check(label, p.peak_mtf, p.image_frequency, p.spec_low, p.spec_high);
}
