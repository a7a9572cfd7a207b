// The device MTF of a sine patch. Every pixel of the measuring area is
// turned into reflectance through the run's tone curve, and a sinusoid
// r = a + b sin(phase) + c cos(phase) is fitted to them by least squares.
// The phase starts as 2 pi f x, x the pixel centre's target millimetres
// along the wave through the run's geometry (so the skew is exact); its
// steps per column and per row (frequency and direction together) are then
// refined by one-dimensional searches on the residual, which absorbs small
// errors of the measured resolution and skew. The MTF is sqrt(b^2 + c^2) / a
// over the target modulation; the pixel aperture belongs to the device and
// stays in it.
#include "device_mtf/device_mtf.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "base/run_state.h"
#include "base/units.h"
#include "base/work_crew.h"
#include "device_mtf/line_search.h"
#include "device_mtf/lossy_error.h"
#include "device_mtf/sine_fit.h"
#include "device_mtf/tone_error.h"
#include "image/target_frame.h"
#include "tone/gray_spline.h"
#include "tone/tone_curve.h"

namespace {

// True when the run's geometry maps target millimetres to pixels and back.
bool frame_usable() {
  for (double v : {rs.g_skew_avg, rs.g_ppi_horz, rs.g_ppi_vert, (double)rs.g_test_pattern_xul,
                   (double)rs.g_test_pattern_yul})
    if (!std::isfinite(v)) return false;
  return rs.g_ppi_horz > 0 && rs.g_ppi_vert > 0;
}

// The target millimetres (x along the target's width, y down its height)
// that one step along a working-image column (*dx_col, *dy_col) and one
// along a row (*dx_row, *dy_row) cross: the map is affine.
struct PixelSteps {
  double dx_col, dy_col, dx_row, dy_row;
};
PixelSteps pixel_steps() {
  PixelSteps d;
  const double c = rs.g_test_pattern_xul, r = rs.g_test_pattern_yul;
  working_to_target_mm(c + 1, r, &d.dx_col, &d.dy_col);
  working_to_target_mm(c, r + 1, &d.dx_row, &d.dy_row);
  return d;
}

// The wave 2 pi f x, x in target mm along the target's width, on the pixel
// grid: the phase steps by kc per column and kr per row.
void nominal_wave(const PixelSteps& d, double f, double* kc, double* kr) {
  *kc = 2 * kPi * f * d.dx_col;
  *kr = 2 * kPi * f * d.dx_row;
}

// The run's spline curve; empty when the curve in force is no spline.
struct ToneCurves {
  bool fitted = false;
  GraySpline full;
};

ToneCurves tone_curves() {
  ToneCurves t;
  t.fitted = t.full.fit_run_curve();
  return t;
}

// Grays per piece of the reflectance table, which the crew fills piece by
// piece. A piece depends on its own grays alone, so the table does not
// depend on the thread count.
const int kTablePiece = 4096;

// Reflectance per gray for every gray of the image: -1 beyond the usable
// range of the sine patches and where the tone curve is not defined. A
// spline curve is solved exactly in the direction it is fitted (gray
// against reflectance): its reverse spline, mtf's own evaluation, bends
// between the density points where the gray flattens towards white, and
// the slope it gives there is what the MTF is read through.
// Filling it costs a fraction of one pass over the sine patches' pixels.
std::vector<float> reflectance_table(WorkCrew& crew, const ToneCurves& tone) {
  std::vector<float> r(rs.g_bytes_per_pixel == 2 ? 65536 : 256, -1);
  const double low = std::fmax(0.0, rs.g_low_throw_out);
  const double high = std::fmin((double)r.size() - 1, rs.g_high_throw_out);
  const int first = (int)std::ceil(low), last = (int)std::floor(high);
  if (last < first) return r;
  crew.run((size_t)(last - first) / kTablePiece + 1, [&](size_t k) {
    const int from = first + (int)k * kTablePiece, to = std::min(last, from + kTablePiece - 1);
    if (tone.fitted) tone.full.reflectances(from, to - from + 1, &r[(size_t)from]);
    for (int g = from; !tone.fitted && g <= to; g++)
      if (grey_to_reflectance_defined(g)) r[(size_t)g] = (float)GreyToReflectance(g);
  });
  return r;
}

// The columns c of one row where lo <= p + q c <= hi, as [*c_lo, *c_hi].
void narrow(double p, double q, double lo, double hi, double* c_lo, double* c_hi) {
  if (q == 0) {
    if (!(p >= lo && p <= hi)) *c_lo = 1, *c_hi = 0;
    return;
  }
  double a = (lo - p) / q, b = (hi - p) / q;
  if (q < 0) std::swap(a, b);
  *c_lo = std::fmax(*c_lo, a);
  *c_hi = std::fmin(*c_hi, b);
}

// The part of a patch's measuring area inside the working image: the
// column interval of each of its rows.
struct AreaRows {
  struct Row {
    int row, c_lo, c_hi;
  };
  std::vector<Row> rows;
  AreaFrame frame{0, -1, 0, 0};
  double x_lo = INFINITY, x_hi = -INFINITY;  // extent across the wave, target mm
};

void area_rows(const TargetPatch& p, const PixelSteps& d, AreaRows* out) {
  const double x0 = p.area_x[0], x1 = p.area_x[1], y0 = p.area_y[0], y1 = p.area_y[2];
  double row_lo = INFINITY, row_hi = -INFINITY;
  for (double x : {x0, x1})
    for (double y : {y0, y1}) {
      double c, r;
      target_mm_to_working(x, y, &c, &r);
      row_lo = std::fmin(row_lo, r);
      row_hi = std::fmax(row_hi, r);
    }
  target_mm_to_working(0.5 * (x0 + x1), 0.5 * (y0 + y1), &out->frame.col0, &out->frame.row0);
  row_lo = std::fmax(0.0, std::ceil(row_lo));
  row_hi = std::fmin((double)rs.g_total_image_height - 1, std::floor(row_hi));
  if (!rs.g_image_array) row_hi = -1;
  const double last_col = (double)rs.g_total_image_width - 1;
  out->rows.clear();
  out->x_lo = INFINITY, out->x_hi = -INFINITY;
  int col_lo = INT_MAX, col_hi = -1;
  // Along a row, x = px + dx_col col and y = py + dy_col col.
  for (double r = row_lo; r <= row_hi; r++) {
    double px, py;
    working_to_target_mm(0, r, &px, &py);
    const double qx = d.dx_col, qy = d.dy_col;
    double c_lo = 0, c_hi = last_col;
    narrow(px, qx, x0, x1, &c_lo, &c_hi);
    narrow(py, qy, y0, y1, &c_lo, &c_hi);
    c_lo = std::ceil(c_lo), c_hi = std::floor(c_hi);
    if (!(c_lo <= c_hi)) continue;
    out->x_lo = std::fmin(out->x_lo, std::fmin(px + qx * c_lo, px + qx * c_hi));
    out->x_hi = std::fmax(out->x_hi, std::fmax(px + qx * c_lo, px + qx * c_hi));
    out->rows.push_back({(int)r, (int)c_lo, (int)c_hi});
    col_lo = std::min(col_lo, (int)c_lo), col_hi = std::max(col_hi, (int)c_hi);
  }
  if (!out->rows.empty()) out->frame.col_lo = col_lo, out->frame.col_hi = col_hi;
}

// The usable pixels of an area, as runs of consecutive pixels of one row.
// Their reflectances are looked up again for each pass instead of kept:
// with every thread holding a patch's values, the memory traffic cost more
// than the second lookup. Kept from patch to patch, so its memory is reused.
struct AreaPixels {
  struct Span {
    int row, col, count;
  };
  std::vector<Span> spans;
  std::vector<float> values;  // one row's reflectances
  size_t n = 0;               // usable pixels
  long unusable = 0;          // pixels with grays beyond the usable range or the tone curve
};

template <typename Sample>
void look_up(const Sample* pixels, int count, const float* reflectance, float* v) {
  for (int j = 0; j < count; j++) v[j] = reflectance[pixels[j]];
}

// The reflectances of `count` pixels of one row from column `col` on, in
// the scratch row.
const float* row_values(int row, int col, int count, const float* reflectance, AreaPixels* px) {
  if (px->values.size() < (size_t)count) px->values.resize((size_t)count);
  const size_t at = (size_t)row * rs.g_total_image_width + (size_t)col;
  if (rs.g_bytes_per_pixel == 2)
    look_up((const unsigned short*)rs.g_image_array + at, count, reflectance, px->values.data());
  else
    look_up((const unsigned char*)rs.g_image_array + at, count, reflectance, px->values.data());
  return px->values.data();
}

// Finds the usable runs of every row of the area and hands each to
// each_span(span, its reflectances). A row is looked up whole and split
// only when a pixel is unusable, which is rare.
template <typename EachSpan>
void collect(const AreaRows& area, const std::vector<float>& reflectance, AreaPixels* px,
             EachSpan each_span) {
  px->spans.clear();
  px->n = 0;
  px->unusable = 0;
  for (const AreaRows::Row& r : area.rows) {
    const int width = r.c_hi - r.c_lo + 1;
    const float* v = row_values(r.row, r.c_lo, width, reflectance.data(), px);
    int bad = 0;
    for (int j = 0; j < width; j++) bad += v[j] < 0;
    px->unusable += bad;
    // The run of `count` pixels from column c_lo + start, if it has any.
    const auto run = [&](int start, int count) {
      if (count <= 0) return;
      const AreaPixels::Span s{r.row, r.c_lo + start, count};
      px->spans.push_back(s);
      px->n += (size_t)count;
      each_span(s, v + start);
    };
    if (bad == 0) {
      run(0, width);
      continue;
    }
    int start = 0;
    for (int j = 0; j < width; j++)
      if (v[j] < 0) run(start, j - start), start = j + 1;
    run(start, width - start);
  }
}

struct Estimate {
  double mtf, se;
};

// The MTF of a fit and its standard error. With n pixels and k fitted
// parameters the residual variance is s2 = rss / (n - k), and the
// covariance of (a, b, c) is s2 (X'X)^-1, X the n x 3 design matrix
// [1, sin(phase), cos(phase)]. MTF = A / (a m), A = sqrt(b^2 + c^2), m the
// target modulation; to first order its variance is d' Cov d with the
// gradient d = (-A / a^2, b / (a A), c / (a A)) / m. Refining the wave
// leaves this unchanged to first order: a and A are uncorrelated with the
// wave numbers (their cross terms are sums of an oscillating factor), only
// the phase is not. The pixels' noise is taken as independent and of one
// variance. The tone curve's own error is not in it: ToneError gives that
// share.
Estimate estimate(const SineFit& fit, size_t n, int k, double m) {
  const double A = std::hypot(fit.b, fit.c);
  const double s2 = fit.rss / (double)(n - k);
  double d[3];
  if (A > 0) {
    d[0] = -A / (fit.a * fit.a), d[1] = fit.b / (fit.a * A), d[2] = fit.c / (fit.a * A);
  } else {  // no direction: the spread of either component
    d[0] = 0, d[1] = d[2] = std::sqrt(0.5) / fit.a;
  }
  double var = 0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) var += d[i] * fit.inverse[i][j] * d[j];
  return {A / (fit.a * m), std::sqrt(std::fmax(0.0, s2 * var)) / m};
}

// The lossy compression's share of the standard error of an MTF A / (a m),
// A and a in reflectance: in grays through the curve's slope at the mean.
double lossy_mtf_se(double a, double A, double m, double kc, double kr, const ToneError& tone) {
  const double slope = std::fabs(tone.gray_slope(a));
  return slope > 0 ? lossy_amplitude_se(kc, kr, A * slope) / (slope * a * m) : 0;
}

// Below this ratio of MTF to its standard error the residual has no clear
// minimum to search for; the geometry's own wave is kept.
const double kSearchSignal = 10;
// Half-width of the searched intervals, in periods across the area: inside
// it the residual has only the one minimum of the main lobe.
const double kSearchHalfWidth = 0.5;
// Search tolerance in periods across the area: a phase error of 2 pi x
// 0.002 from one end of the area to the other lowers the amplitude by less
// than 1e-5.
const double kSearchTolerance = 0.002;

// One wave number's search interval around its nominal value, kept below
// the Nyquist limit of pi per pixel.
struct Interval {
  double lo, hi, tol;
  Interval(double nominal, double pixels_across) {
    const double reach = 2 * kPi * kSearchHalfWidth / pixels_across;
    lo = std::fmax(nominal - reach, -kPi), hi = std::fmin(nominal + reach, kPi);
    tol = 2 * kPi * kSearchTolerance / pixels_across;
  }
  // True when x lies at an end, where the search stops if the minimum is
  // outside the interval.
  bool at_end(double x) const { return x - lo < 4 * tol || hi - x < 4 * tol; }
  double minimum(const std::function<double(double)>& rss, double start) const {
    return line_minimum(rss, lo, hi, start, tol).x;
  }
};

double rss(const SineFit& s) { return s.ok ? s.rss : INFINITY; }

// The scratch memory of the fits, kept from patch to patch.
struct Scratch {
  AreaRows area;
  AreaPixels pixels;
};

void fit_patch(TargetPatch& p, const PixelSteps& steps, const std::vector<float>& reflectance,
               const ToneError& tone, Scratch& scratch) {
  const double m = p.modulation;
  double kc, kr;
  nominal_wave(steps, p.frequency, &kc, &kr);
  if (!(std::fabs(kc) < kPi && std::fabs(kr) < kPi)) {
    p.device_fit = DeviceFit::beyond_nyquist;
    return;
  }
  for (int j = 0; j < 4; j++)
    if (!std::isfinite(p.area_x[j]) || !std::isfinite(p.area_y[j])) {
      p.device_fit = DeviceFit::too_few_pixels;
      return;
    }
  AreaRows& area = scratch.area;
  area_rows(p, steps, &area);
  if (area.rows.empty() || !((area.x_hi - area.x_lo) * p.frequency >= 2)) {
    p.device_fit = DeviceFit::too_few_pixels;
    return;
  }
  AreaPixels& px = scratch.pixels;
  // The moments, the column sums at the nominal row wave number and the row
  // sums at the nominal column wave number. The row sums serve the row
  // search as they are when the column search keeps the nominal number,
  // which spares a second pass over the pixels.
  AreaMoments moments;
  ColumnSums cols(area.frame, kr);
  RowSums rows(area.frame, kc);
  collect(area, reflectance, &px, [&](const AreaPixels::Span& s, const float* v) {
    moments.add_span(v, s.count);
    cols.add_span(s.row, s.col, s.count, v);
    rows.add_span(s.row, s.col, s.count, v);
  });
  const size_t n = px.n;
  if (n < 16) {
    p.device_fit = DeviceFit::too_few_pixels;
    return;
  }
  if (px.unusable > 0.01 * (double)(n + px.unusable)) {
    p.device_fit = DeviceFit::clipped;
    return;
  }
  cols.finish();
  SineFit fit = cols.fit(kc, moments);
  if (!fit.ok || !(fit.a > 0) || !(m > 0)) {
    p.device_fit = DeviceFit::no_sinusoid;
    return;
  }
  Estimate e = estimate(fit, n, 3, m);
  if (e.mtf > kSearchSignal * e.se) {
    // The column wave number first, on the column sums; then the row sums
    // at that number, and the row wave number on them.
    const Interval c_range(kc, area.frame.col_hi - area.frame.col_lo + 1.0);
    const Interval r_range(kr, area.rows.back().row - area.rows.front().row + 1.0);
    const double kc_nominal = kc;
    kc = c_range.minimum([&](double x) { return rss(cols.fit(x, moments)); }, kc);
    if (kc != kc_nominal) {
      rows = RowSums(area.frame, kc);
      for (const AreaPixels::Span& s : px.spans)
        rows.add_span(s.row, s.col, s.count,
                      row_values(s.row, s.col, s.count, reflectance.data(), &px));
    }
    kr = r_range.minimum([&](double x) { return rss(rows.fit(x, moments)); }, kr);
    fit = rows.fit(kr, moments);
    if (c_range.at_end(kc) || r_range.at_end(kr) || !fit.ok || !(fit.a > 0)) {
      p.device_fit = DeviceFit::no_sinusoid;
      return;
    }
    e = estimate(fit, n, 5, m);
  }
  p.device_fit = DeviceFit::done;
  p.device_mtf = e.mtf;
  const double A = std::hypot(fit.b, fit.c);
  p.device_mtf_se = std::hypot(e.se, tone.mtf_se(fit.a, A, m), lossy_mtf_se(fit.a, A, m, kc, kr, tone));
}

// A crew member costs its wake-ups (its thread is the pool's, parked
// between crews): from 20 to 75 us before it begins its first task on the
// development machine under load, about as much as fitting this many
// pixels. With W the patches' work and c one member's cost, m members take
// about m c + W / m, least at m = sqrt(W / c). The rounds below then give
// 5, 14 and 9 members at 500, 1000 and 2000 ppi. Timed there in pairs, 14
// members at 1000 ppi took 0.85 to 0.95 of the time of 7 (the count when
// a member cost a thread start, 0.1 to 0.5 ms), 9 at 500 ppi 0.84 to 1.01
// of 5.
const double kMemberCostPixels = 10000;

// The crew for the patches: sqrt(pixels / kMemberCostPixels) members for
// the pixels of their measuring areas, at most one per patch and the run's
// thread count, and no more than the rounds of patches that this allows
// need: 18 patches on 15 threads take two rounds either way, and 9 members
// serve them.
size_t crew_size(const std::vector<TargetPatch*>& patches) {
  const double per_mm2 = rs.g_ppi_horz / kMmPerInch * rs.g_ppi_vert / kMmPerInch;
  double pixels = 0;
  for (const TargetPatch* p : patches) {
    const double area = (p->area_x[1] - p->area_x[0]) * (p->area_y[2] - p->area_y[0]) * per_mm2;
    if (std::isfinite(area)) pixels += std::fabs(area);
  }
  const double wanted = std::fmax(1.0, std::floor(std::sqrt(pixels / kMemberCostPixels)));
  const size_t n = patches.size();
  const size_t most = (size_t)std::fmin(wanted, (double)std::min(n, (size_t)thread_count()));
  const size_t rounds = (n + most - 1) / most;
  return (n + rounds - 1) / rounds;
}

// Fits the patches on the crew: each patch reads only the image and the
// run's geometry and writes only its own fields, so the results do not
// depend on the threads. One task per member, each with its own scratch
// memory, takes patches until none is left.
void fit_patches(WorkCrew& crew, size_t members, const std::vector<TargetPatch*>& patches,
                 const PixelSteps& steps, const std::vector<float>& reflectance,
                 const ToneError& tone) {
  std::atomic<size_t> next{0};
  crew.run(members, [&](size_t) {
    Scratch scratch;
    for (size_t k; (k = next++) < patches.size();)
      fit_patch(*patches[k], steps, reflectance, tone, scratch);
  });
}

}  // namespace

void compute_device_mtf() {
  const bool framed = frame_usable();
  std::vector<TargetPatch*> sine;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind != 0) continue;
    p.device_mtf = p.device_mtf_se = 0;
    if (rs.g_bartarget)
      p.device_fit = DeviceFit::bar_target;
    else if (!framed)
      p.device_fit = DeviceFit::no_sinusoid;
    else
      sine.push_back(&p);
  }
  if (sine.empty()) return;
  const size_t members = crew_size(sine);
  WorkCrew crew((int)members);
  const ToneCurves tone = tone_curves();
  const std::vector<float> reflectance = reflectance_table(crew, tone);
  fit_patches(crew, members, sine, pixel_steps(), reflectance,
              ToneError(tone.fitted ? &tone.full : nullptr));
}

const char* device_fit_reason(DeviceFit fit) {
  switch (fit) {
    case DeviceFit::bar_target:
      return "bar target";
    case DeviceFit::beyond_nyquist:
      return "at or beyond the Nyquist frequency";
    case DeviceFit::too_few_pixels:
      return "less than two periods of the measuring area in the image";
    case DeviceFit::clipped:
      return "more than 1 % of the measuring area beyond the usable grays";
    case DeviceFit::no_sinusoid:
      return "no sinusoid found near the patch frequency";
    case DeviceFit::not_run:
    case DeviceFit::done:
      break;
  }
  return nullptr;
}

std::string device_fit_short_reason(const std::string& reason) {
  const struct {
    DeviceFit fit;
    const char* words;
  } kShort[] = {{DeviceFit::bar_target, "bar target"},
                {DeviceFit::beyond_nyquist, "beyond Nyquist"},
                {DeviceFit::too_few_pixels, "too few periods"},
                {DeviceFit::clipped, "clipped"},
                {DeviceFit::no_sinusoid, "no sinusoid"}};
  for (const auto& s : kShort)
    if (reason == device_fit_reason(s.fit)) return s.words;
  return reason;
}
