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
// first_col .. first_col + width of each. The walk records every group it
// begins, with what its beginning printed and drew, and whether it is
// analysed: a group abandoned before n rows is not, unless it is the one
// partial group of an area where none completed.
struct Group {
  int first_row = 0, first_col = 0, width = 0;
  int rows = 0;
  long span = 0;          // last minus first column of the first row, before any cut
  int bound_col = 0;      // last column of the bound drawn on the first row
  bool bound = false;     // the diagnostic copy gets the area's last bound on the first row
  bool analysed = false;  // complete, or the partial group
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
  Group g;
  g.first_row = rs.g_cr;
  g.first_col = rs.g_lc;
  g.span = row_width();
  g.width = g.span + 2 * kLead > kBufferSize ? kMaxProfileWidth : (int)g.span;
  g.bound = rs.g_image_array_modified && rs.g_cr + n > rs.g_R4;
  g.bound_col = rs.g_rc;
  return g;
}

// What beginning the group printed and drew, in its place in the record.
static void announce_group(const Group& g) {
  if (g.span + 2 * kLead > kBufferSize)
    report_printf("ERROR: Static row_array_data is too small. Need %ld\n", g.span + 2 * kLead);
  if (g.bound) draw_bound(g.first_col, g.first_row, g.bound_col, g.first_row, 254, 2);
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

// What stays fixed while one patch is sampled, and the groups of its area.
struct PatchScan {
  int patch;
  int n;  // rows averaged
  double period, half_period, alias_threshold;
  int low, high;  // usable gray range
  bool sampled;   // the patch has at least about two pixels per cycle
  std::vector<Group> groups;
};

// Walks the measuring area and lists every group begun; when none of n rows
// completes, the last one begun is analysed with the rows it had.
static void find_groups(PatchScan& s) {
  std::vector<Group>& groups = s.groups;
  bool completed = false;
  int rows = 0;
  while (next_ep_pair(s.patch)) {
    // The area is clipped to the image rows: a row outside would only throw
    // out every column of its group.
    if (rs.g_cr < 0 || (unsigned)rs.g_cr >= rs.g_total_image_height) continue;
    if (s.period > row_width()) {
      rows = 0;
      continue;
    }
    if (rows == 0) groups.push_back(begin_group(s.n));
    groups.back().rows = ++rows;
    if (rows == s.n) {
      groups.back().analysed = completed = true;
      rows = 0;
    }
  }
  if (!completed && !groups.empty()) groups.back().analysed = true;
}

// A group's profile analysed, with its marks for the diagnostic copy kept
// aside (kUnmarked where none fell) until the group is recorded.
struct GroupFindings {
  ProfileFindings found;
  std::vector<unsigned char> marks;
};
static const unsigned char kUnmarked = 1;  // the marks are 0 and 255 only

static void analyse_group(const PatchScan& s, const Group& g, GroupFindings* f) {
  thread_local int buffer[kBufferSize];
  const int* profile = sum_group(g, s.low, s.high, buffer);
  unsigned char* marks = nullptr;
  if (diagnostic_row(g.first_col, g.first_row, g.width)) {
    f->marks.assign((size_t)g.width + 1, kUnmarked);
    marks = f->marks.data();
  }
  analyse_profile(s.patch, profile, g.first_col, g.first_col + g.width, g.width, s.alias_threshold,
                  s.period, s.half_period, g.rows, marks, &f->found);
}

// Records the groups of a patch in the order of the walk; returns the
// patch's aliasing count.
static unsigned short record_groups(const PatchScan& s, const GroupFindings* findings) {
  unsigned short alias_count = 0;
  for (const Group& g : s.groups) {
    announce_group(g);
    if (!g.analysed) continue;
    const GroupFindings& f = *findings++;
    if (unsigned char* row = diagnostic_row(g.first_col, g.first_row, g.width))
      for (size_t i = 0; i < f.marks.size(); i++)
        if (f.marks[i] != kUnmarked) row[i] = f.marks[i];
    alias_count =
        (unsigned short)(alias_count + record_profile(s.patch, alias_count, g.rows, f.found));
    // The one partial group of an area where none completed.
    if (g.rows < s.n) rs.g_test_pattern[s.patch].rows_averaged = g.rows;
  }
  return alias_count;
}

// Room for the samples of one patch: an estimate of about four per cycle and
// row, but no more than its profiles can give. A profile is at most `span`
// wide and yields at most two samples per peak, one peak per period from
// its phase on (one more allowed for the rounding of the summed positions);
// the area's rows + 1 rows give at most (rows + 1) / n full groups, or the
// one partial group analysed when none completes.
static void allocate_sample_arrays(const TargetPatch& p, double period, int n) {
  const double a = rs.g_skew_avg;
  const int* C = p.area_col;  // C1 .. C4 of the area walk
  const int* R = p.area_row;
  const int span = a < 0 ? C[3] - C[0] : C[1] - C[2];
  const int rows = a < 0 ? R[2] - R[1] : R[3] - R[0];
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

// The first part of sampling a patch, which prints nothing: its rows
// averaged and period, and the groups of its area.
static PatchScan plan_patch(unsigned j, const RunTally& run) {
  const TargetPatch& p = rs.g_test_pattern[j];
  PatchScan s;
  s.patch = (int)j;
  s.n = determine_number_of_rows_averaged(rs.g_ppi_horz, rs.g_ppi_horz / (2 * kMmPerInch),
                                          p.frequency, std::fabs(rs.g_skew_avg));
  start_area_walk(j);
  s.period = rs.g_ppi_horz / (p.frequency * cos(rs.g_skew_avg) * kMmPerInch);
  s.half_period = s.period / 2;
  // Fewer than about two pixels per cycle cannot be sampled.
  s.sampled = s.half_period >= 0.95;
  s.alias_threshold = run.alias_threshold;
  s.low = (int)rs.g_low_throw_out;
  s.high = (int)rs.g_high_throw_out;
  if (s.sampled) find_groups(s);
  return s;
}

// The rest, in patch order: the verbose lines, the groups' findings
// recorded, the patch's modulation and aliasing mark.
static void record_patch(const PatchScan& s, const GroupFindings* findings, RunTally& run) {
  const unsigned j = (unsigned)s.patch;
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
  p.rows_averaged = s.n;
  if (rs.g_extended && rs.mtftmp)
    fprintf(rs.mtftmp, "\nTgt cy/mm: %f     %s cy/mm = %f\n", p.frequency, run.frequency_label,
            p.image_frequency);
  if (s.n > 1) run.averaged_patches++;
  p.alias_mark = ' ';
  if (!s.sampled) {
    p.peak_modulation = 999.0;
    p.peak_mtf = 0;
    return;
  }
  allocate_sample_arrays(p, s.period, s.n);
  const unsigned short alias_count = record_groups(s, findings);
  run.out_of_spec += compute_modulation(j);
  free_sample_arrays();
  alias_mark_patch(j, alias_count, &run.upscaling_seen, &run.decimation_seen);
  if (rs.g_extended) {
    p.alias_cases = rs.totcases;
    p.alias_decim_over = rs.decim_over;
    p.alias_ratio_sum = rs.ratio_sum;
    p.alias_ratio_over_sum = rs.ratio_over_sum;
  }
}

// Patches are planned, analysed and recorded in batches of about this many
// profile columns, which bounds the findings kept at once.
static const size_t kBatchColumns = size_t{1} << 20;

// Analyses the groups of every patch planned on the crew as one job (a
// thread that the system holds back delays the stage once, not once per
// patch), and records each patch in order as soon as its groups are done,
// while the crew analyses the groups of the next.
static void sample_batch(std::vector<PatchScan>& batch, RunTally& run, WorkCrew& crew) {
  std::vector<std::pair<const PatchScan*, const Group*>> jobs;
  std::vector<size_t> jobs_before;  // per patch: jobs of the patches before it and its own
  for (const PatchScan& s : batch) {
    for (const Group& g : s.groups)
      if (g.analysed) jobs.emplace_back(&s, &g);
    jobs_before.push_back(jobs.size());
  }
  std::vector<GroupFindings> findings(jobs.size());
  size_t recorded = 0;  // patches
  auto record_ready = [&](size_t jobs_done) {
    for (; recorded < batch.size() && jobs_before[recorded] <= jobs_done; recorded++) {
      const size_t first = recorded > 0 ? jobs_before[recorded - 1] : 0;
      record_patch(batch[recorded], findings.data() + first, run);
    }
  };
  crew.run(
      jobs.size(),
      [&](size_t i) { analyse_group(*jobs[i].first, *jobs[i].second, &findings[i]); },
      [&](size_t i) { record_ready(i + 1); });
  record_ready(jobs.size());
  batch.clear();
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
  std::vector<PatchScan> batch;
  size_t columns = 0;
  for (unsigned j = 0; j < rs.g_number_of_patches; j++) {
    if (rs.g_test_pattern[j].kind != 0) continue;
    batch.push_back(plan_patch(j, run));
    for (const Group& g : batch.back().groups) columns += (size_t)g.width + 1;
    if (columns >= kBatchColumns) {
      sample_batch(batch, run, crew);
      columns = 0;
    }
  }
  sample_batch(batch, run, crew);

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
