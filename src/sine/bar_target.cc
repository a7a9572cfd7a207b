// The polarity test of a bar target: one short window in the white space
// left of the lowest-frequency bar pattern against one in its first bar, on
// a row a tenth of the way down the pattern.
#include "sine/bar_target.h"

#include <algorithm>
#include <cmath>

#include "base/report_output.h"
#include "base/rounding.h"
#include "base/run_state.h"
#include "base/units.h"
#include "image/target_frame.h"
#include "image/working_image.h"

namespace {

// Rounds like NINT after clamping into +-1e9, far outside any image, so a
// degenerate frequency or position cannot overflow the conversion.
long nint_clamped(double value) {
  if (std::isnan(value)) return 0;
  return NINT(std::min(std::max(value, -1e9), 1e9));
}

// Sum and count of the pixels of row r, columns from..to, that lie inside
// the working image.
struct Window {
  long long sum = 0;
  long count = 0;
};

Window read_window(long row, long from, long to) {
  Window w;
  // Columns outside the image add nothing; skipping them up front keeps a
  // window that a near-zero frequency made a billion pixels wide cheap.
  from = std::max(from, 0L);
  to = std::min(to, (long)rs.g_total_image_width - 1);
  for (long col = from; col <= to; col++) {
    const int gray = image_pixel(col, row);
    if (gray < 0) continue;
    w.sum += gray;
    w.count++;
  }
  return w;
}

void report_polarity_problem(long bar_gray, long space_gray) {
  report_printf("\nPOSSIBLE IMAGE POLARITY PROBLEM:");
  report_printf("\n  Expected polarity is black bars and white spaces, but program is ");
  report_printf("\n  reading opposite on snippet of lowest frequency bar pattern, i.e.");
  report_printf("\n  bar gray = %ld and space gray = %ld.", bar_gray, space_gray);
  report_printf("\n  Not a problem if this bar pattern's location in TgtDataFile starts");
  report_printf("\n  with white space adjacent to leftmost bar, instead of leftmost bar.");
  report_printf("\n  Otherwise,if 8bpp, reverse image polarity (Menu option f).");
  report_printf(
      "\n            if 16bpp, image may be signed integer, which program cant handle.\n");
}

}  // namespace

void test_for_bar_target_polarity(unsigned lowfreq) {
  if (!rs.g_test_pattern || lowfreq >= rs.g_number_of_patches) return;
  const TargetPatch& bar = rs.g_test_pattern[lowfreq];
  double x, y;
  target_mm_to_working(bar.x, bar.y + 0.1 * bar.height, &x, &y);
  const long col = nint_clamped(x), row = nint_clamped(y);

  const long q = nint_clamped(rs.g_ppi_horz / (bar.image_frequency * kMmPerInch) * 0.25);
  const long d = (q == 0 || q == 1) ? 1 : q;
  const long v = q / 2;
  const Window space = read_window(row, col - d - v, col - d + v);
  const Window dark = read_window(row, col + d - v, col + d + v);
  // A window wholly outside the image gives nothing to compare.
  if (space.count == 0 || dark.count == 0) return;

  // Mean grays compared by cross-multiplying: with both windows whole (the
  // usual case) this is the comparison of the plain sums.
  if (space.sum * dark.count > dark.sum * space.count) return;
  report_polarity_problem((long)(dark.sum / dark.count), (long)(space.sum / space.count));
}
