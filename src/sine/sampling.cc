// Sine (and bar) patch sampling: the number of rows averaged, and the
// profiles of summed gray values that the peak search turns into modulation
// samples.
#include "sine/sampling.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/allocation.h"
#include "base/problems.h"
#include "base/report_output.h"
#include "base/rounding.h"
#include "base/run_state.h"
#include "base/units.h"
#include "image/area_walk.h"
#include "image/diagnostic_image.h"
#include "image/working_image.h"
#include "sine/aliasing.h"
#include "sine/peaks.h"
#include "sine/sine_report.h"

int determine_number_of_rows_averaged(double ppi, double nyquist, double frequency, double skew) {
  const double s = skew * 180.0 / kPi;
  const double x = frequency / nyquist;
  double h;
  // An empirical power law of the relative frequency per skew band: fewer
  // rows at higher frequencies and larger skews, single rows beyond 5 degrees.
  if (s <= 1)
    h = 5.9970579 * pow(x, -1.015904);
  else if (s <= 2)
    h = 2.8639964 * pow(x, -1.029771);
  else if (s <= 3)
    h = 1.8645913 * pow(x, -1.03381);
  else if (s <= 5)
    h = 1.0397801 * pow(x, -1.06002);
  else
    h = 1;
  const double cap = 0.1 * ppi;
  const double n = nearbyint(h < cap ? h : cap);  // ties to even
  if (!(n >= 1)) return 1;
  return n < INT_MAX ? (int)n : INT_MAX;
}

// The profile buffer: 64 guard entries, the profile, 63 guard entries.
static const int kBufferSize = 4096;
static const int kGuard = -99;
static const int kLead = 64;
static const int kMaxProfileWidth = kBufferSize - 2 * kLead;  // W + 128 entries must fit
static int row_array_data[kBufferSize];

// The group of rows being summed into the profile buffer.
struct Group {
  int first_row = 0, first_col = 0, last_col = 0, width = 0;
  int rows = 0;            // rows summed so far (k)
  int rows_in_buffer = 0;  // rows of the last group begun, kept when it is abandoned
};

// One pixel's contribution: its gray, or -1 when it lies outside the image
// or outside the usable gray range.
static int usable_gray(long col, long row, int low, int high) {
  const int gray = image_pixel(col, row);
  if (gray < 0 || gray > high || gray < low) return -1;
  return gray;
}

// Width of the current row's span (last minus first column), without
// overflow for the extreme columns of a degenerate area.
static long row_width() { return (long)rs.g_rc - rs.g_lc; }

static void begin_group(Group& g, int n, int low, int high) {
  int width = (int)row_width();
  if (row_width() + 2 * kLead > kBufferSize) {
    report_printf("ERROR: Static row_array_data is too small. Need %ld\n", row_width() + 2 * kLead);
    width = kMaxProfileWidth;
  }
  g.first_row = rs.g_cr;
  g.first_col = rs.g_lc;
  g.last_col = rs.g_lc + width;
  g.width = width;
  if (rs.g_debug && rs.g_cr + n > rs.g_R4) draw_bound(rs.g_lc, rs.g_cr, rs.g_rc, rs.g_cr, 254, 2);
  for (int i = 0; i < kLead; i++) row_array_data[i] = kGuard;
  for (int i = 1; i < kLead; i++) row_array_data[kLead + width + i] = kGuard;
  int* profile = row_array_data + kLead;
  for (int i = 0; i <= width; i++)
    profile[i] = usable_gray((long)g.first_col + i, g.first_row, low, high);
}

// add_row for a span that lies wholly inside the image: the pixels are read
// straight from the image row, without a bounds check each.
template <typename Sample>
static void add_inside_row(const Sample* pixels, int* profile, int width, int low, int high) {
  for (int i = 0; i <= width; i++) {
    if (profile[i] < 0) continue;
    const int gray = pixels[i];
    profile[i] = gray > high || gray < low || profile[i] > INT_MAX - gray ? -1 : profile[i] + gray;
  }
}

static void add_row(const Group& g, int low, int high) {
  int* profile = row_array_data + kLead;
  if (image_contains(g.first_col, rs.g_cr) &&
      image_contains((long)g.first_col + g.width, rs.g_cr)) {
    const size_t at = (size_t)rs.g_cr * rs.g_total_image_width + (size_t)g.first_col;
    if (rs.g_bytes_per_pixel == 2)
      add_inside_row((const unsigned short*)rs.g_image_array + at, profile, g.width, low, high);
    else
      add_inside_row((const unsigned char*)rs.g_image_array + at, profile, g.width, low, high);
    return;
  }
  for (int i = 0; i <= g.width; i++) {
    if (profile[i] < 0) continue;
    const int gray = usable_gray((long)g.first_col + i, rs.g_cr, low, high);
    // A sum that would not fit an int is no usable sample either.
    profile[i] = gray < 0 || profile[i] > INT_MAX - gray ? -1 : profile[i] + gray;
  }
}

// What stays fixed while one patch is sampled.
struct PatchScan {
  int patch;
  int n;  // rows averaged
  double period, half_period, alias_threshold;
  int low, high;  // usable gray range
  unsigned short alias_count;
};

static void analyse(PatchScan& s, const Group& g, int rows) {
  const short o =
      alias_and_peak(s.patch, row_array_data + kLead, s.alias_count, g.first_col, g.last_col,
                     g.width, s.alias_threshold, s.period, s.half_period, g.first_row, rows);
  s.alias_count = (unsigned short)(s.alias_count + o);
}

// Walks the measuring area, sums groups of rows into profiles and has each
// complete one analysed; falls back to one partial group when none completed.
static void scan_rows(PatchScan& s) {
  Group g;
  bool analysed = false;
  while (next_ep_pair(s.patch)) {
    // The area is clipped to the image rows: a row outside would only throw
    // out every column of its group.
    if (rs.g_cr < 0 || (unsigned)rs.g_cr >= rs.g_total_image_height) continue;
    if (s.period > row_width()) {
      g.rows = 0;
      continue;
    }
    if (g.rows == 0)
      begin_group(g, s.n, s.low, s.high);
    else
      add_row(g, s.low, s.high);
    g.rows_in_buffer = ++g.rows;
    if (g.rows == s.n) {
      analyse(s, g, s.n);
      analysed = true;
      g.rows = 0;
    }
  }
  if (!analysed && g.rows_in_buffer > 0) {
    analyse(s, g, g.rows_in_buffer);
    rs.g_test_pattern[s.patch].rows_averaged = g.rows_in_buffer;
  }
}

// Room for the samples of one patch: an estimate of about four per cycle and
// row, but no more than its profiles can give. A profile is at most `span`
// wide and yields at most two samples per peak, one peak per period from
// its phase on (one more allowed for the rounding of the summed positions);
// the area's rows + 1 rows give at most (rows + 1) / n full groups, or the
// one partial group analysed when none completes.
static void allocate_sample_arrays(double period, int n) {
  const double a = rs.g_skew_avg;
  const int span = a < 0 ? rs.g_C4 - rs.g_C1 : rs.g_C2 - rs.g_C3;
  const int rows = a < 0 ? rs.g_R3 - rs.g_R2 : rs.g_R4 - rs.g_R1;
  const double cycles = span / (cos(a) * period);
  double capacity = 4.0 * (std::fabs(cycles) < INT_MAX ? NINT(cycles) : 0) * rows;
  const double profiles = std::floor(((double)rows + 1) / n) + 1;
  const double most = 2 * (std::floor(span / period) + 2) * profiles;
  if (most < capacity) capacity = most;
  if (!(capacity > 0)) capacity = 0;
  if (capacity > 1 << 26) capacity = 1 << 26;  // grows on demand beyond this
  const int cap = (int)capacity;
  const size_t slots = cap > 0 ? (size_t)cap : 1;
  rs.g_modulation_array = (double*)calloc_or_end(
      slots, sizeof(double), "\nCan't allocate memory for g_modulation_array!!\n\n");
  rs.g_mod_peak_array = (unsigned short*)calloc_or_end(
      slots, sizeof(unsigned short), "\nCan't allocate memory for g_mod_peak_array!!\n\n");
  rs.g_mod_valley_array = (unsigned short*)calloc_or_end(
      slots, sizeof(unsigned short), "\nCan't allocate memory for g_mod_valley_array!!\n\n");
  rs.limit_g_mod_array_cnt = cap;
  rs.g_mod_array_cnt = 0;
}

static void free_sample_arrays() {
  free(rs.g_modulation_array);
  free(rs.g_mod_peak_array);
  free(rs.g_mod_valley_array);
  rs.g_modulation_array = nullptr;
  rs.g_mod_peak_array = nullptr;
  rs.g_mod_valley_array = nullptr;
  rs.limit_g_mod_array_cnt = rs.g_mod_array_cnt = 0;
}

static void reset_alias_statistics() {
  rs.totcases = rs.decim_over = 0;
  rs.ratio_sum = rs.ratio_over_sum = 0;
}

// Per-run values of the sine stage.
struct RunTally {
  double alias_threshold;
  const char* frequency_label;
  int averaged_patches = 0;
  int out_of_spec = 0;
  int upscaling_seen = 0, decimation_seen = 0;
};

static void sample_patch(unsigned j, RunTally& run) {
  TargetPatch& p = rs.g_test_pattern[j];
  if (rs.g_extended) {
    free(p.hist_high);
    free(p.hist_low);
    const size_t grays = (size_t)rs.g_max_pixel_value + 1;
    p.hist_high =
        (int*)calloc_or_end(grays, sizeof(int), "\nCan't allocate memory for hist_high!!\n\n");
    p.hist_low =
        (int*)calloc_or_end(grays, sizeof(int), "\nCan't allocate memory for hist_low!!\n\n");
    reset_alias_statistics();
  }
  PatchScan s;
  s.patch = (int)j;
  s.n = determine_number_of_rows_averaged(rs.g_ppi_horz, rs.g_ppi_horz / (2 * kMmPerInch), p.frequency,
                                          std::fabs(rs.g_skew_avg));
  p.rows_averaged = s.n;
  if (rs.g_extended && rs.mtftmp)
    fprintf(rs.mtftmp, "\nTgt cy/mm: %f     %s cy/mm = %f\n", p.frequency, run.frequency_label,
            p.image_frequency);
  if (s.n > 1) run.averaged_patches++;
  p.alias_mark = ' ';
  start_area_walk(j);
  s.period = rs.g_ppi_horz / (p.frequency * cos(rs.g_skew_avg) * kMmPerInch);
  s.half_period = s.period / 2;
  // Fewer than about two pixels per cycle cannot be sampled.
  if (!(s.half_period >= 0.95)) {
    p.peak_modulation = 999.0;
    p.peak_mtf = 0;
    return;
  }
  s.alias_threshold = run.alias_threshold;
  s.low = (int)rs.g_low_throw_out;
  s.high = (int)rs.g_high_throw_out;
  s.alias_count = 0;
  allocate_sample_arrays(s.period, s.n);
  scan_rows(s);
  run.out_of_spec += compute_modulation(j);
  free_sample_arrays();
  alias_mark_patch(j, s.alias_count, &run.upscaling_seen, &run.decimation_seen);
  if (rs.g_extended) {
    p.alias_cases = rs.totcases;
    p.alias_decim_over = rs.decim_over;
    p.alias_ratio_sum = rs.ratio_sum;
    p.alias_ratio_over_sum = rs.ratio_over_sum;
  }
}

// The verbose aliasing text is kept in an anonymous temporary file: nothing
// appears in the working directory, two runs in one folder cannot disturb
// each other, and the aliasing report deletes it by closing it. When it
// cannot be created the aliasing lines are simply not kept.
static void open_aliasing_text() {
  if (rs.mtftmp) fclose(rs.mtftmp);
  rs.mtftmp = tmpfile();
}

void compute_sines() {
  for (int i = 0; i < kBufferSize; i++) row_array_data[i] = kGuard;
  RunTally run;
  run.frequency_label = rs.g_digital_camera ? "    image" : "effective";
  run.alias_threshold = 0.3 * rs.g_ppi_horz / (2 * kMmPerInch);
  if (rs.g_digital_camera) run.alias_threshold *= rs.g_obj_img_scale;
  if (rs.g_extended) open_aliasing_text();
  for (unsigned j = 0; j < rs.g_number_of_patches; j++)
    if (rs.g_test_pattern[j].kind == 0) sample_patch(j, run);

  if (run.out_of_spec > 0) put_problem("\n", 1);
  if (run.averaged_patches == 0) {
    put_problem("caution: \"peak MTF\" may be noisy, \"avg MTF\" may be more accurate\n", 0);
    put_problem("(row averaging noise reduction not performed in peak MTF computation\n", 0);
    put_problem("because skew angle > 5 degrees)\n\n", 0);
  }
  alias_add_problems(run.upscaling_seen, run.decimation_seen);
  print_sine_data();
  if (rs.g_extended) alias_write_summary();
}
