// The target data file reader: serial number, stated size and every patch
// block into the patch table, the bar target's fake corner patches, the
// checks after the last block, the density order correction, and the choice
// of the four corner patches the target geometry is built on.
#include "target/target_data.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/allocation.h"
#include "base/console.h"
#include "base/input_file.h"
#include "base/mtfexit.h"
#include "base/problems.h"
#include "base/report_output.h"
#include "base/run_state.h"
#include "base/units.h"
#include "target/data_lines.h"
#include "target/nonlinear.h"

namespace {

constexpr int kFakeCorners = 4;
constexpr size_t kInitialRecords = 64;
constexpr int kReorderedDensities = 14;

// What the reader learns about the patches while the blocks go by.
struct Bookkeeping {
  float lowest_density = 99.99f;
  float highest_density = 0;
  unsigned density_count = 0;  // density patches so far, corner patches included
  unsigned white_ordinal = 0;  // 1-based ordinal among the density patches
  unsigned black_ordinal = 0;
  float lowest_frequency = FLT_MAX;
  bool bad_modulation = false;
  float right = 0, bottom = 0, left = 0, top = 0;  // extent of the patches, mm
};

// The patch table grows with the blocks actually present, so a patch count
// the file cannot back never turns into a huge allocation. It ends with room
// for the stated count plus the four fake corner records, zero-filled.
struct Table {
  size_t capacity = 0;
  size_t limit = 0;  // stated count + 4
};

}  // namespace

static void grow_table(Table* t, size_t needed) {
  if (needed <= t->capacity) return;
  size_t capacity = t->capacity ? t->capacity : kInitialRecords;
  while (capacity < needed) capacity *= 2;
  if (capacity > t->limit) capacity = t->limit;
  rs.g_test_pattern = static_cast<TargetPatch*>(
      realloc_or_end(rs.g_test_pattern, capacity, sizeof(TargetPatch),
                     "\nCan't allocate memory for patch data!!\n\n"));
  memset(rs.g_test_pattern + t->capacity, 0, (capacity - t->capacity) * sizeof(TargetPatch));
  t->capacity = capacity;
}

static void required_line(FILE* fp, char* line) {
  if (!next_data_line(fp, line)) {
    fprintf(console_err(), "Short target data file!!\n");
    mtfexit(-1);
  }
}

// A value line: only the number at its start counts. A value that is no
// finite number is a format problem, like one that does not scan.
static float read_value(FILE* fp) {
  char line[kDataLineSize];
  required_line(fp, line);
  float value;
  if (sscanf(line, "%f", &value) != 1 || !std::isfinite(value)) target_data_format_fatal();
  return value;
}

static unsigned read_patch_count(FILE* fp) {
  char line[kDataLineSize];
  required_line(fp, line);
  unsigned count;
  const char* first = line + strspn(line, " \t");
  if (*first == '-' || sscanf(line, "%u", &count) != 1) target_data_format_fatal();
  return count;
}

// Lengths in a printer assessment are stated for a 500 ppi digital target.
static float scaled_length(float mm) {
  return rs.g_printer ? mm * 500.0f / (float)rs.g_printer_ppi : mm;
}

static double scaled_size(float mm) {
  return rs.g_printer ? (double)mm * 500.0 / rs.g_printer_ppi : mm;
}

// Applies the type character of block line 2: kind, corner flag and the
// target kind, with the fatal checks on mixing bar and other patches.
static void apply_patch_type(char type, TargetPatch* p) {
  const char t = (char)tolower((unsigned char)type);
  const bool corner = t == 'c';
  const bool density = corner || t == 'd';
  const bool bar = t == 'b';
  if (!density && !bar && t != 's') target_data_format_fatal();
  if (bar ? rs.g_bartarget == 0 : rs.g_bartarget == 1)
    target_data_fatal("Bar patches are combined with density or sine patches");
  rs.g_bartarget = bar ? 1 : 0;
  p->kind = density ? 1 : 0;
  p->corner = corner ? 1 : 0;
  if (corner && ++rs.g_corners_read > 4)
    target_data_fatal("If marking corner 'c' patches, there must be exactly 4");
}

static void read_patch_block(FILE* fp, unsigned index, Bookkeeping* b, unsigned* white,
                             unsigned* black, unsigned* lowfreq) {
  TargetPatch* p = &rs.g_test_pattern[index];
  char line[kDataLineSize];
  char token[kDataLineSize];
  required_line(fp, line);
  if (sscanf(line, "%80s", token) != 1) target_data_format_fatal();
  snprintf(p->name, sizeof p->name, "%.8s", token);
  memcpy(p->label, p->name, sizeof p->label);

  required_line(fp, line);
  apply_patch_type(line[0], p);

  const float x = scaled_length(read_value(fp));
  const float y = scaled_length(read_value(fp));
  const float width = scaled_length(read_value(fp));
  const float height = scaled_length(read_value(fp));
  p->x = x;
  p->y = y;
  p->width = width;
  p->height = height;

  if (p->kind == 1) {
    const float density = read_value(fp);
    p->density = density;
    p->reflectance = 1.0 / pow(10.0, p->density);
    b->density_count++;
    if (density < b->lowest_density) {
      b->lowest_density = density;
      b->white_ordinal = b->density_count;
      *white = index;
    }
    if (density > b->highest_density) {
      b->highest_density = density;
      b->black_ordinal = b->density_count;
      *black = index;
    }
  } else {
    const float modulation = read_value(fp);
    const float frequency = read_value(fp);
    p->modulation = modulation;
    p->frequency = rs.g_printer ? (double)frequency * rs.g_printer_ppi / 500.0 : frequency;
    if (frequency < b->lowest_frequency) {
      b->lowest_frequency = frequency;
      *lowfreq = index;
    }
    if (modulation < 0 || modulation > 1) b->bad_modulation = true;
  }

  const float right = x + width, bottom = y + height;
  if (right > b->right) b->right = right;
  if (bottom > b->bottom) b->bottom = bottom;
  if (!(p->kind == 0 && x < 0) && x < b->left) b->left = x;
  if (y < b->top) b->top = y;
}

// Bar targets carry no corner patches: four records of zero size at the
// outer corners take their place.
static void add_fake_corners(unsigned n) {
  const double xs[kFakeCorners] = {0, rs.g_target_width_in_mm, rs.g_target_width_in_mm, 0};
  const double ys[kFakeCorners] = {0, 0, rs.g_target_height_in_mm, rs.g_target_height_in_mm};
  static const char* const kNames[kFakeCorners] = {"FAKE0", "FAKE1", "FAKE2", "FAKE3"};
  for (int k = 0; k < kFakeCorners; k++) {
    TargetPatch* p = &rs.g_test_pattern[n + k];
    snprintf(p->name, sizeof p->name, "%s", kNames[k]);
    p->kind = 1;
    p->corner = 1;
    p->x = xs[k];
    p->y = ys[k];
  }
  rs.g_number_of_patches = n + kFakeCorners;
  rs.g_corners_read = kFakeCorners;
}

// Problem lines of the size check are cut to 81 characters.
static void put_size_problem(const char* format, double a, double b) {
  char line[82];
  if (snprintf(line, sizeof line, format, a, b) < 0) line[0] = '\0';
  put_problem(line, 0);
}

// Fake corners, then the optional nonlinear table after the last bar pattern.
static void complete_bar_target(FILE* fp, unsigned n) {
  add_fake_corners(n);
  char line[kDataLineSize];
  if (next_data_line(fp, line)) {
    rs.g_nonlinear = 1;
    read_in_nonlinear(line, fp);
  }
}

static void check_size(const Bookkeeping& b) {
  const double measured_width = b.right - b.left;
  const double measured_height = b.bottom - b.top;
  if (measured_width - rs.g_target_width_in_mm > 0.001 ||
      measured_height - rs.g_target_height_in_mm > 0.001) {
    put_problem("Target data file:\n", 0);
    put_size_problem("  Measurements from patches (%g = width, %g = height) exceeds\n",
                     measured_width, measured_height);
    put_size_problem("  stated target width x target height = %g x %g\n\n", rs.g_target_width_in_mm,
                     rs.g_target_height_in_mm);
  }
}

// Some targets carry their 14 density patches in two runs of seven laid out
// the other way round; the turn test on records 0, 2 and 13 detects them.
static bool densities_reversed(const Bookkeeping& b) {
  if (b.density_count != kReorderedDensities || b.white_ordinal != 2 || b.black_ordinal != 13)
    return false;
  const TargetPatch* t = rs.g_test_pattern;
  const float x0 = (float)t[0].x, y0 = (float)t[0].y;
  const float dx2 = (float)t[2].x - x0, dy2 = (float)t[2].y - y0;
  const float dx13 = (float)t[13].x - x0, dy13 = (float)t[13].y - y0;
  return dx2 * dy13 > dy2 * dx13;
}

static void correct_density_order(const Bookkeeping& b, unsigned* white, unsigned* black) {
  rs.density_order_correction = 0;
  if (!densities_reversed(b)) return;
  report_printf("\nNOTE - Density patches are not in expected order: Automatically reordered.\n");
  unsigned index[kReorderedDensities];
  double density[kReorderedDensities], reflectance[kReorderedDensities];
  int k = 0;
  for (unsigned i = 0; i < rs.g_number_of_patches && k < kReorderedDensities; i++) {
    if (rs.g_test_pattern[i].kind != 1) continue;
    index[k] = i;
    density[k] = rs.g_test_pattern[i].density;
    reflectance[k] = rs.g_test_pattern[i].reflectance;
    k++;
  }
  for (k = 0; k < kReorderedDensities; k++) {
    const int s = k <= 6 ? 6 - k : 20 - k;
    TargetPatch* p = &rs.g_test_pattern[index[k]];
    p->density = density[s];
    p->reflectance = reflectance[s];
    if (p->density == b.lowest_density)
      *white = index[k];
    else if (p->density == b.highest_density)
      *black = index[k];
  }
  rs.density_order_correction = 1;
}

// Opens the file for reading; a directory, a FIFO, a socket or a device
// counts as a file that cannot be opened.
static FILE* open_data_file(const char* path) {
  const bool special = special_file(path);
  FILE* fp = special ? nullptr : fopen(path, "r");
  int error = errno;
  struct stat st;
  if (fp && fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(fp);
    fp = nullptr;
    error = EISDIR;
  }
  if (!fp) {
    fprintf(console_err(), "\nCould not open %s\n", path);
    fprintf(console_err(), "%s\n\n", special ? kNotRegularFile : strerror(error));
  }
  return fp;
}

static void read_header(FILE* fp, unsigned* count) {
  char line[kDataLineSize];
  required_line(fp, line);
  if (sscanf(line, "%80s", rs.g_serial_number) != 1) target_data_format_fatal();
  *count = read_patch_count(fp);
  rs.g_target_width_in_mm = scaled_size(read_value(fp));
  rs.g_target_width = rs.g_target_width_in_mm / kMmPerInch;
  rs.g_target_height_in_mm = scaled_size(read_value(fp));
  rs.g_target_height = rs.g_target_height_in_mm / kMmPerInch;
}

int get_target_data(const char* path, unsigned* white, unsigned* black, unsigned* lowfreq) {
  *white = 0;
  *black = 0;
  // Owns the file until the explicit close below, also when a fatal end
  // unwinds out of the reader instead of ending the process (as the fuzzing
  // build's mtfexit does).
  std::unique_ptr<FILE, int (*)(FILE*)> file(open_data_file(path), fclose);
  if (!file) return 0;
  FILE* fp = file.get();

  free(rs.g_test_pattern);
  rs.g_test_pattern = nullptr;
  rs.g_number_of_patches = 0;
  rs.g_corners_read = 0;
  rs.g_nonlinear = 0;
  rs.density_order_correction = 0;

  unsigned n;
  read_header(fp, &n);
  Bookkeeping b;
  b.left = (float)rs.g_target_width_in_mm;
  b.top = (float)rs.g_target_height_in_mm;
  Table table;
  table.limit = (size_t)n + kFakeCorners;
  grow_table(&table, (n < kInitialRecords ? n : kInitialRecords) + kFakeCorners);

  rs.g_bartarget = 2;
  for (unsigned i = 0; i < n; i++) {
    grow_table(&table, (size_t)i + 1 + kFakeCorners);
    read_patch_block(fp, i, &b, white, black, lowfreq);
  }
  rs.g_number_of_patches = n;
  if (rs.g_bartarget == 2) rs.g_bartarget = 0;
  if (rs.g_bartarget == 1) complete_bar_target(fp, n);

  if (rs.g_corners_read >= 1 && rs.g_corners_read <= 3)
    target_data_fatal("If marking corner 'c' patches, there must be exactly 4");
  check_size(b);
  if (rs.g_bartarget == 0) {
    if ((float)(b.highest_density - b.lowest_density) < 0.001) {
      report_printf("\n\nSTOP - all density patches in TgtDataFile have same density value\n");
      report_printf("\tTgtDataFile = %s\n\n", path);
      mtfexit(-1);
    }
    correct_density_order(b, white, black);
  }
  define_corner_patches();
  if (fclose(file.release()) != 0)
    fprintf(console_err(), "skew: Could not fclose fd: %s\n\n", strerror(errno));
  if (b.bad_modulation) {
    report_printf("ERROR: target modulation in datafile is outside allowed range [0,1]\n");
    mtfexit(-1);
  }
  return 1;
}

void define_corner_patches() {
  const int wanted = rs.g_corners_read == 4 ? 1 : 0;
  int best[4] = {0, 0, 0, 0};  // UL, UR, LR, LL
  float score[4] = {0, 0, 0, 0};
  bool found = false;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind != 1 || p.corner != wanted) continue;
    const float s[4] = {(float)(p.x + p.y), (float)(p.x - p.y + p.width),
                        (float)(p.x + p.y + p.width + p.height), (float)(p.y - p.x + p.height)};
    if (!found) {
      for (int k = 0; k < 4; k++) best[k] = (int)i, score[k] = s[k];
      found = true;
      continue;
    }
    if (s[0] < score[0]) best[0] = (int)i, score[0] = s[0];
    for (int k = 1; k < 4; k++)
      if (s[k] > score[k]) best[k] = (int)i, score[k] = s[k];
  }
  for (int k = 0; k < 4; k++) rs.g_test_pattern_corner[k] = best[k];
}
