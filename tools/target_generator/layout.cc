// Patch layouts of the generated sine and bar targets. All lengths are
// rounded to 0.1 um so that the data file, written with four decimals,
// describes exactly what the renderer paints.
#include "target_generator/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Computes where each patch of a sine or bar target lies and how dark it is, as a TargetDesign in
// millimetres from the upper-left corner. The frequency list comes first, cut off at the scan's
// Nyquist limit, and a make function then turns it and a layout into patches. Sine targets have
// fixed outer dimensions that corners, density bands and sine rows must share, while a bar target
// grows to fit its patterns. The layout_problem functions hold the limits a layout must meet; the
// make functions do not repeat those tests, so a layout from outside has to pass them first.
static const double kPaperDensity = 0.05;
static const double kCornerDensity = 1.48;
static const double kBarDensity = 1.30;
static const double kSineMean = 0.45;  // mean reflectance of the sine patches

static double round_mm(double v) { return std::round(v * 10000.0) / 10000.0; }
// Density 0.05 gives reflectance 0.891 and density 1.30 gives 0.050.
static double reflectance_of(double density) { return std::pow(10.0, -density); }

// At 500 ppi the limit is 500 / 50.8 = 9.84, which keeps 1 to 9. The small tolerance keeps a
// frequency that equals the limit but for rounding, such as 20 at 1016 ppi. The first entry is
// taken even above the limit, so the result is never empty.
std::vector<double> frequencies_up_to(double nyquist) {
  static const double series[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                  12, 14, 16, 18, 20, 25, 30, 35, 40, 50};
  std::vector<double> f;
  for (double v : series)
    if (v <= nyquist + 1e-9 || f.empty()) f.push_back(v);
  return f;
}

static Patch uniform_patch(const char* name, PatchKind kind, double x, double y, double w, double h,
                           double density) {
  Patch p;
  p.name = name;
  p.kind = kind;
  p.x = x;
  p.y = y;
  p.w = w;
  p.h = h;
  p.density = density;
  p.reflectance = reflectance_of(density);
  return p;
}

// Sine patches per row and their width (mm, whole tenths) across `span`.
static void sine_row_shape(size_t n, int rows, double span, double gap, size_t* per_row,
                           double* w) {
  *per_row = (n + rows - 1) / rows;
  *w = std::floor((span - (*per_row - 1) * gap) / *per_row * 10.0) / 10.0;
}

// The sine rows' area: the target less the density bands and their clearance.
static void sine_area(const SineLayout& L, double* x0, double* y0, double* w, double* h) {
  // The inset applies only across the bands; along them the sine rows use the full length of the
  // target. It clears the bands as well as the corners because layout_problem keeps band no larger
  // than corner.
  const double inset = L.corner + L.clearance;
  *x0 = L.columns ? inset : 0;
  *y0 = L.columns ? 0 : inset;
  *w = L.columns ? L.width - 2 * inset : L.width;
  *h = L.columns ? L.height : L.height - 2 * inset;
}

// Used by both the check and the layout, so the two compute the same patch widths.
static const double kSineGap = 1.0, kSineRowGap = 2.0;

// Returns the requirement that is not met, worded as a phrase, or "" if the layout fits. Both
// sine_rows and frequencies must be at least 1, since sine_row_shape divides by values derived
// from them.
std::string layout_problem(const SineLayout& L, size_t frequencies) {
  if (L.densities < 4 || L.densities % 2) return "an even number of density patches, at least 4";
  // Written as a negated condition so that NaN is refused too.
  if (!(L.band > 0 && L.band <= L.corner)) return "density bands no deeper than the corner patches";
  double x0, y0, w, h, pw;
  size_t per_row;
  sine_area(L, &x0, &y0, &w, &h);
  // Seven patches in 2 rows give (7 + 1) / 2 = 4 per row, the last row holding 3. Over a span of
  // 50 mm each is (50 - 3) / 4 = 11.75, cut to 11.7 mm.
  sine_row_shape(frequencies, L.sine_rows, w, kSineGap, &per_row, &pw);
  const double ph = (h - (L.sine_rows - 1) * kSineRowGap) / L.sine_rows;
  if (pw < 4 || ph < 5) return "sine patches of at least 4 x 5 mm";
  const double span = (L.columns ? L.height : L.width) - 2 * (L.corner + L.clearance);
  if (span / (L.densities / 2) < 2) return "density patches at least 2 mm long";
  if (!L.order.empty() && L.order.size() != (size_t)L.densities)
    return "one step per density place";
  return "";
}

TargetDesign make_sine_target(const std::vector<double>& frequencies, double modulation,
                              const SineLayout& L) {
  TargetDesign t;
  t.serial = "MTFGEN-S1";
  t.width = L.width;
  t.height = L.height;
  t.paper = reflectance_of(kPaperDensity);
  const double c = L.corner;
  // Corner patches first, upper-right second: the reader takes the corner
  // patch size from the second record.
  t.patches.push_back(uniform_patch("C_UL", PatchKind::corner, 0, 0, c, c, kCornerDensity));
  t.patches.push_back(
      uniform_patch("C_UR", PatchKind::corner, t.width - c, 0, c, c, kCornerDensity));
  // Lower right comes before lower left: geometry_corners in generate.cc chooses each patch's
  // inner corner by its position in this sequence.
  t.patches.push_back(
      uniform_patch("C_LR", PatchKind::corner, t.width - c, t.height - c, c, c, kCornerDensity));
  t.patches.push_back(
      uniform_patch("C_LL", PatchKind::corner, 0, t.height - c, c, c, kCornerDensity));
  // Density steps from 0.05 to 1.90 in two bands between the corner
  // patches, placed in reading order. The white patch (first place) and the
  // black patch (last place) are point mirrors, so a scan turned by 180
  // degrees puts the black patch where the white one is expected.
  const int n = L.densities, per_band = n / 2;
  const double inset = c + L.clearance;
  const double span = (L.columns ? t.height : t.width) - 2 * inset;
  // Cutting to tenths leaves a remainder that start splits between both ends. With a span of 100
  // and 7 patches, along is 14.2 and the remaining 0.6 mm leaves 0.3 at each end.
  const double along = std::floor(span / per_band * 10.0) / 10.0;
  const double start = round_mm(inset + (span - per_band * along) / 2);
  for (int i = 0; i < n; ++i) {
    // order[i] is the zero-based step shown at place i. The name follows the step, so D01 is the
    // lightest patch wherever it stands.
    const int step = L.order.empty() ? i : L.order[i];
    char name[32];
    snprintf(name, sizeof name, "D%02d", step + 1);
    // Step 0 gives 0.05 and step n - 1 gives 1.90. With 14 steps, step 10 comes to 1.47, too close
    // to the corners' 1.48, and is moved to 1.43; a density of exactly 1.48 would move up to 1.53.
    double d =
        std::round((kPaperDensity + step * (1.90 - kPaperDensity) / (n - 1)) * 100.0) / 100.0;
    // A step next to the corner patches' density would be folded into their group.
    if (std::fabs(d - kCornerDensity) < 0.045)
      d = kCornerDensity + (d < kCornerDensity ? -0.05 : 0.05);
    // a runs along the band and starts again for the second half of the places; b is the band's
    // offset across the target, placing the second band flush with the far edge.
    const double a = round_mm(start + along * (i % per_band));
    const double b = i < per_band ? 0.0 : (L.columns ? t.width : t.height) - L.band;
    t.patches.push_back(L.columns
                            ? uniform_patch(name, PatchKind::density, b, a, L.band, along, d)
                            : uniform_patch(name, PatchKind::density, a, b, along, L.band, d));
  }
  // Sine patches in rows, frequency rising in reading order.
  double ax, ay, aw, ah, pw;
  size_t per_row;
  sine_area(L, &ax, &ay, &aw, &ah);
  sine_row_shape(frequencies.size(), L.sine_rows, aw, kSineGap, &per_row, &pw);
  // The same height as in layout_problem, then cut to tenths, which cannot take a value of 5 or
  // more below 5.
  const double ph = std::floor((ah - (L.sine_rows - 1) * kSineRowGap) / L.sine_rows * 10.0) / 10.0;
  for (size_t i = 0; i < frequencies.size(); ++i) {
    Patch p;
    char name[32];
    snprintf(name, sizeof name, "S%02zu", i + 1);
    p.name = name;
    p.kind = PatchKind::sine;
    p.x = round_mm(ax + (i % per_row) * (pw + kSineGap));
    p.y = round_mm(ay + (i / per_row) * (ph + kSineRowGap));
    p.w = pw;
    p.h = ph;
    // Peaks stay below the white patch, whose brightest pixel bounds the
    // pixels the measurement accepts.
    p.mean = std::min(kSineMean, 0.85 / (1.0 + modulation));
    // The mean above is lowered only for modulations over about 0.89. At 0.6 the peak is 0.45 *
    // 1.6 = 0.72; at 0.95 the mean drops to 0.436 and the peak is 0.85, still under the white
    // patch's 0.891.
    p.modulation = modulation;
    p.frequency = frequencies[i];
    t.patches.push_back(p);
  }
  if (!L.columns && L.sine_rows == 2)
    t.upright_description = {
        "## Upright: density steps along the top and bottom edges, the lightest",
        "## step at the upper left; sine patches in two rows, frequency rising",
        "## left to right."};
  else
    t.upright_description = {
        std::string("## Upright: density steps ") +
            (L.columns ? "down the left and right edges" : "along the top and bottom edges") +
            ", the",
        "## lightest step at the upper left; sine patches in rows, frequency",
        "## rising left to right and downward."};
  return t;
}

// Given bar counts are reused in turn when there are more patterns than entries. Otherwise the
// count grows with frequency to keep patterns nearly 5 mm wide: 2 cycles/mm gets 10 bars.
static int bars_of(const BarLayout& L, size_t i, double f) {
  if (!L.bars.empty()) return L.bars[i % L.bars.size()];
  return std::max(5, static_cast<int>(std::lround(5.0 * f)));
}

static double height_of(const BarLayout& L, size_t i) {
  return L.heights.empty() ? 10.0 : L.heights[i % L.heights.size()];
}

std::string layout_problem(const BarLayout& L) {
  for (int b : L.bars)
    if (b < 3 || b > 12) return "3 to 12 bars per pattern";
  for (double h : L.heights)
    if (!(h >= 3 && h <= 50)) return "patterns 3 to 50 mm tall";
  if (L.margin < 0 || L.margin > 50) return "an inner margin of 0 to 50 mm";
  for (double f : L.below)
    if (!(f >= 0.1 && f < 1)) return "patterns below 1 cycle/mm of at least 0.1 cycle/mm";
  // A frame of 0 means no frame; otherwise at least 1 mm of paper stays between the line and the
  // patterns.
  if (L.frame < 0 || (L.frame > 0 && L.margin < L.frame + 1))
    return "a frame line at least 1 mm narrower than the inner margin";
  return "";
}

// Row and column of pattern i of n in the layout.
static void pattern_cell(const BarLayout& L, size_t i, size_t n, size_t* row, size_t* col) {
  // Seven patterns make one row of 7, two rows of 4 and 3, or a grid of 3, 3 and 1.
  const size_t per_row = L.rows == BarLayout::Rows::one   ? n
                         : L.rows == BarLayout::Rows::two ? (n + 1) / 2
                                                          : (size_t)std::ceil(std::sqrt((double)n));
  *row = i / per_row;
  *col = i % per_row;
}

TargetDesign make_bar_target(const std::vector<double>& frequencies, const BarLayout& L) {
  TargetDesign t;
  t.bar_target = true;
  t.serial = "MTFGEN-B1";
  t.paper = reflectance_of(kPaperDensity);
  const double bar = reflectance_of(kBarDensity);
  std::vector<double> f = L.below;
  f.insert(f.end(), frequencies.begin(), frequencies.end());
  const size_t n = f.size();
  // Patterns left to right in each row; in a grid the columns line up.
  std::vector<double> col_width, row_height;
  // The first pass sizes the patterns and collects the tallest in each row and widest in each
  // column. Positions depend on these maxima, so they wait for a second pass.
  for (size_t i = 0; i < n; ++i) {
    Patch p;
    char name[32];
    snprintf(name, sizeof name, "B%02zu", i + 1);
    p.name = name;
    p.kind = PatchKind::bar;
    p.frequency = f[i];
    p.bars = bars_of(L, i, p.frequency);
    // Bars and the gaps between them are each half a period wide: 5 bars at 1 cycle/mm make 9
    // halves, 4.5 mm.
    p.w = round_mm((2 * p.bars - 1) / (2.0 * p.frequency));
    p.h = height_of(L, i);
    p.reflectance = bar;
    // Contrast of paper against bar, (0.891 - 0.050) / (0.891 + 0.050), about 0.89.
    p.modulation = (t.paper - bar) / (t.paper + bar);
    size_t row, col;
    pattern_cell(L, i, n, &row, &col);
    if (row >= row_height.size()) row_height.resize(row + 1, 0);
    if (col >= col_width.size()) col_width.resize(col + 1, 0);
    row_height[row] = std::max(row_height[row], p.h);
    col_width[col] = std::max(col_width[col], p.w);
    t.patches.push_back(p);
  }
  const bool grid = L.rows == BarLayout::Rows::grid;
  std::vector<double> row_end(row_height.size(), L.margin);
  double right = 0, bottom = 0;
  for (size_t i = 0; i < n; ++i) {
    Patch& p = t.patches[i];
    size_t row, col;
    pattern_cell(L, i, n, &row, &col);
    double x = L.margin, y = L.margin;
    for (size_t c = 0; grid && c < col; ++c) x += col_width[c] + L.gap;
    for (size_t r = 0; r < row; ++r) y += row_height[r] + L.row_gap;
    // In a grid x comes from the column widths; otherwise each pattern follows the end of the
    // previous one in its row.
    p.x = round_mm(grid || col == 0 ? x : row_end[row] + L.gap);
    p.y = round_mm(y);
    row_end[row] = round_mm(p.x + p.w);
    right = std::max(right, row_end[row]);
    bottom = std::max(bottom, round_mm(p.y + p.h));
  }
  t.width = round_mm(right + L.margin);
  t.height = round_mm(bottom + L.margin);
  if (L.frame > 0) {
    const double f = L.frame, w = t.width, h = t.height;
    // The side lines fit between the top and bottom ones without overlap: on a 60 mm tall target
    // with a 2 mm frame they start at 2 and are 56 long.
    const double lines[4][4] = {
        {0, 0, w, f}, {0, h - f, w, f}, {0, f, f, h - 2 * f}, {w - f, f, f, h - 2 * f}};
    for (const auto& r : lines)
      t.frame.push_back(
          uniform_patch("FRAME", PatchKind::density, r[0], r[1], r[2], r[3], kBarDensity));
  }
  if (L.rows == BarLayout::Rows::two && L.margin == 0)
    t.upright_description = {
        "## Upright: bar patterns in two rows, frequency rising left to right;",
        "## the 1 cycle/mm pattern is at the upper left, its first bar on the",
        "## target's left edge."};
  else
    t.upright_description = {"## Upright: bar patterns in rows, frequency rising left to right and",
                             "## downward; the lowest frequency at the upper left."};
  return t;
}
