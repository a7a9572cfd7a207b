// Sine (and bar) patch sampling: the number of rows averaged, and the
// profiles of summed gray values that the peak search turns into modulation
// samples.
#include "sine/sampling.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/allocation.h"
#include "base/problems.h"
#include "base/report_output.h"
#include "base/rounding.h"
#include "base/run_state.h"
#include "base/units.h"
#include "base/work_crew.h"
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

// A profile buffer: 64 guard entries, the profile, 63 guard entries.
static const int kBufferSize = 4096;
static const int kGuard = -99;
static const int kLead = 64;
static const int kMaxProfileWidth = kBufferSize - 2 * kLead;  // W + 128 entries must fit

// A group of rows summed into one profile: rows first_row .. first_row +
// rows - 1 (the measuring area's rows follow one another), columns
// first_col .. first_col + width of each.
struct Group {
  int first_row = 0, first_col = 0, width = 0;
  int rows = 0;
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

// A group begins on the walker's current row.
static Group begin_group(int n) {
  int width = (int)row_width();
  if (row_width() + 2 * kLead > kBufferSize) {
    report_printf("ERROR: Static row_array_data is too small. Need %ld\n", row_width() + 2 * kLead);
    width = kMaxProfileWidth;
  }
  if (rs.g_debug && rs.g_cr + n > rs.g_R4) draw_bound(rs.g_lc, rs.g_cr, rs.g_rc, rs.g_cr, 254, 2);
  Group g;
  g.first_row = rs.g_cr;
  g.first_col = rs.g_lc;
  g.width = width;
  return g;
}

// One more row's gray added to a column sum. A thrown-out sum (-1) stays as
// it is; the unsigned sum is only kept where it fits an int.
static inline int add_gray(int sum, int gray, int low, int high) {
  const int added = (int)((unsigned)sum + (unsigned)gray);
  const bool unusable = gray > high || gray < low || sum > INT_MAX - gray;
  return sum < 0 ? sum : unusable ? -1 : added;
}

// add_row for a span that lies wholly inside the image: the pixels are read
// straight from the image row, without a bounds check each. The columns go
// in runs of a fixed 16, which the compiler turns into vector code without
// branches at the default optimisation level.
template <typename Sample>
static void add_inside_row(const Sample* __restrict pixels, int* __restrict profile, int width,
                           int low, int high) {
  const int n = width + 1;
  int i = 0;
  for (; i + 16 <= n; i += 16)
    for (int k = 0; k < 16; k++) profile[i + k] = add_gray(profile[i + k], pixels[i + k], low, high);
  for (; i < n; i++) profile[i] = add_gray(profile[i], pixels[i], low, high);
}

static void add_row(const Group& g, int row, int* profile, int low, int high) {
  if (image_contains(g.first_col, row) && image_contains((long)g.first_col + g.width, row)) {
    const size_t at = (size_t)row * rs.g_total_image_width + (size_t)g.first_col;
    if (rs.g_bytes_per_pixel == 2)
      add_inside_row((const unsigned short*)rs.g_image_array + at, profile, g.width, low, high);
    else
      add_inside_row((const unsigned char*)rs.g_image_array + at, profile, g.width, low, high);
    return;
  }
  for (int i = 0; i <= g.width; i++) {
    if (profile[i] < 0) continue;
    const int gray = usable_gray((long)g.first_col + i, row, low, high);
    // A sum that would not fit an int is no usable sample either.
    profile[i] = gray < 0 || profile[i] > INT_MAX - gray ? -1 : profile[i] + gray;
  }
}

// Sums the rows of a group into buffer (kBufferSize entries); returns the
// profile, entry 0 of it at kLead, with guards to either side.
static int* sum_group(const Group& g, int low, int high, int* buffer) {
  for (int i = 0; i < kLead; i++) buffer[i] = kGuard;
  for (int i = 1; i < kLead; i++) buffer[kLead + g.width + i] = kGuard;
  int* profile = buffer + kLead;
  for (int i = 0; i <= g.width; i++)
    profile[i] = usable_gray((long)g.first_col + i, g.first_row, low, high);
  for (int r = 1; r < g.rows; r++) add_row(g, g.first_row + r, profile, low, high);
  return profile;
}

// What stays fixed while one patch is sampled.
struct PatchScan {
  int patch;
  int n;  // rows averaged
  double period, half_period, alias_threshold;
  int low, high;  // usable gray range
  unsigned short alias_count;
};

// Walks the measuring area and lists its groups of n rows; when none
// completes, the last one begun with the rows it had, marked `partial`.
static std::vector<Group> find_groups(const PatchScan& s, bool* partial) {
  std::vector<Group> groups;
  Group g;
  int rows = 0;
  while (next_ep_pair(s.patch)) {
    // The area is clipped to the image rows: a row outside would only throw
    // out every column of its group.
    if (rs.g_cr < 0 || (unsigned)rs.g_cr >= rs.g_total_image_height) continue;
    if (s.period > row_width()) {
      rows = 0;
      continue;
    }
    if (rows == 0) g = begin_group(s.n);
    g.rows = ++rows;
    if (rows == s.n) {
      groups.push_back(g);
      rows = 0;
    }
  }
  *partial = groups.empty() && g.rows > 0;
  if (*partial) groups.push_back(g);
  return groups;
}

// Sums and analyses the groups of a patch on the crew, each group on its
// own, then records them in order, so the samples and counts do not depend
// on the number of threads.
static void scan_rows(PatchScan& s, WorkCrew& crew) {
  bool partial = false;
  const std::vector<Group> groups = find_groups(s, &partial);
  std::vector<ProfileFindings> found(groups.size());
  crew.run(groups.size(), [&](size_t i) {
    thread_local int buffer[kBufferSize];
    const Group& g = groups[i];
    const int* profile = sum_group(g, s.low, s.high, buffer);
    analyse_profile(s.patch, profile, g.first_col, g.first_col + g.width, g.width,
                    s.alias_threshold, s.period, s.half_period, g.first_row, g.rows, &found[i]);
  });
  for (size_t i = 0; i < groups.size(); i++)
    s.alias_count =
        (unsigned short)(s.alias_count + record_profile(s.patch, s.alias_count, groups[i].rows, found[i]));
  if (partial) rs.g_test_pattern[s.patch].rows_averaged = groups[0].rows;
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

static void sample_patch(unsigned j, RunTally& run, WorkCrew& crew) {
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
  scan_rows(s, crew);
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
  RunTally run;
  run.frequency_label = rs.g_digital_camera ? "    image" : "effective";
  run.alias_threshold = 0.3 * rs.g_ppi_horz / (2 * kMmPerInch);
  if (rs.g_digital_camera) run.alias_threshold *= rs.g_obj_img_scale;
  if (rs.g_extended) open_aliasing_text();
  WorkCrew crew(thread_count());
  for (unsigned j = 0; j < rs.g_number_of_patches; j++)
    if (rs.g_test_pattern[j].kind == 0) sample_patch(j, run, crew);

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
