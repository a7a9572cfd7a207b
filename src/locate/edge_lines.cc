// Edge crossings by the gray-value sum across the edge, and line fits.
#include "locate/edge_lines.h"

#include <algorithm>
#include <cmath>

GrayView plain_view(const StoredImage& img, bool flipped) {
  GrayView v;
  v.img = &img;
  const unsigned top = (1u << img.bits) - 1;
  v.value.resize(top + 1);
  for (unsigned g = 0; g <= top; ++g) v.value[g] = flipped ? top - g : g;
  return v;
}

bool linearised_view(const StoredImage& img, std::vector<std::pair<double, double>> points,
                     GrayView* view) {
  std::sort(points.begin(), points.end());
  const bool rising = points.size() >= 2 && points.back().second >= points.front().second;
  // Running extreme: a patch read out of order does not fold the table back.
  for (size_t i = 1; i < points.size(); ++i)
    points[i].second = rising ? std::max(points[i].second, points[i - 1].second)
                              : std::min(points[i].second, points[i - 1].second);
  if (points.size() < 2 || !(points.back().first > points.front().first)) return false;
  view->img = &img;
  const unsigned top = (1u << img.bits) - 1;
  view->value.resize(top + 1);
  size_t j = 0;
  for (unsigned g = 0; g <= top; ++g) {
    while (j + 2 < points.size() && points[j + 1].first < g) ++j;
    const auto& a = points[j];
    const auto& b = points[j + 1];
    // Inner segments are interpolated, the end ones carried on beyond.
    double t = b.first > a.first ? (g - a.first) / (b.first - a.first) : 0;
    if (j > 0) t = std::max(0.0, t);
    if (j + 2 < points.size()) t = std::min(1.0, t);
    view->value[g] = a.second + t * (b.second - a.second);
  }
  return true;
}

namespace {

// One scan row or column through the run: where the predicted crossing lies
// and the window [lo, hi] that holds the whole ramp.
struct Window {
  int line;    // row (edges running down) or column
  int lo, hi;  // along the line, inclusive
};

}  // namespace

void edge_points(const GrayView& img, const Affine& T, const EdgeRun& run,
                 std::vector<EdgePoint>* points) {
  double c0, r0, c1, r1;
  T.apply(run.x0, run.y0, &c0, &r0);
  T.apply(run.x1, run.y1, &c1, &r1);
  const bool down = std::fabs(r1 - r0) >= std::fabs(c1 - c0);
  // Normal depth (mm) gained by one pixel step along the scan line across.
  double ux, uy;
  T.inverse_step(down ? 1 : 0, down ? 0 : 1, &ux, &uy);
  const double g = run.nx * ux + run.ny * uy;
  if (std::fabs(g) < 1e-9) return;
  const double per_px = std::fabs(g);
  const double ext_dark = std::min(run.dark_depth / 2 / per_px, kRampMm / per_px + 2);
  const double ext_paper = std::min(run.paper_depth / 2 / per_px, kRampMm / per_px + 2);
  if (ext_dark < 2 || ext_paper < 2) return;
  const bool dark_up = g > 0;  // the dark side lies toward larger positions along the line
  const long cols = img.img->cols, rows = img.img->rows;
  const long length = down ? cols : rows, lines = down ? rows : cols;
  auto value = [&](int line, int pos) {
    return down ? img.at((unsigned)pos, (unsigned)line) : img.at((unsigned)line, (unsigned)pos);
  };

  const double a0 = down ? r0 : c0, a1 = down ? r1 : c1;  // along the edge
  const double b0 = down ? c0 : r0, b1 = down ? c1 : r1;  // across
  const double search = run.search_mm / per_px;
  const int step = dark_up ? 1 : -1;
  std::vector<Window> windows;
  for (long l = (long)std::ceil(std::min(a0, a1)); l <= (long)std::floor(std::max(a0, a1)); ++l) {
    if (l < 0 || l >= lines) continue;
    double at = b0 + (l - a0) * (b1 - b0) / (a1 - a0);
    if (search >= 1) {
      const long from = std::lround(at - search), to = std::lround(at + search);
      if (from < 2 || to + 2 >= length) continue;
      double best = -1e300;
      for (long q = from; q <= to; ++q) {
        const double fall = (value((int)l, (int)(q - step)) + value((int)l, (int)(q - 2 * step))) -
                            (value((int)l, (int)(q + step)) + value((int)l, (int)(q + 2 * step)));
        if (fall > best) best = fall, at = (double)q;
      }
    }
    Window w;
    w.line = (int)l;
    w.lo = (int)std::lround(at - (dark_up ? ext_paper : ext_dark));
    w.hi = (int)std::lround(at + (dark_up ? ext_dark : ext_paper));
    if (w.lo < 0 || w.hi >= length) continue;
    windows.push_back(w);
  }
  if (windows.empty()) return;
  // Levels: the two ends of every window, the same number of pixels at
  // each (a third of the shorter side, at least two). Where the ramps reach
  // the ends, as between the bars of a pattern, both levels move toward the
  // middle alike and the sum stays centred.
  const int count = std::max(2, (int)(std::min(ext_dark, ext_paper) / 3));
  std::vector<double> dark(windows.size()), contrast(windows.size());
  if (run.line_levels) {
    // From each line itself, over the end of the window and on beyond it
    // (at most half of each side's depth): a light fall-off across the scan
    // changes the levels along the edge, and the run's mean level would
    // tilt the line. The regions reach far so that the levels' noise,
    // multiplied by the window's length, stays below that of the sum.
    const auto beyond = [per_px](double ext, double depth, double reach_mm) {
      const double end = std::min(depth / 2 / per_px, ext + reach_mm / per_px);
      return std::max(0, (int)std::floor(end - ext));
    };
    const int dark_beyond = beyond(ext_dark, run.dark_depth, kDarkLevelMm);
    const int paper_beyond = beyond(ext_paper, run.paper_depth, kPaperLevelMm);
    // Mean over the `count` pixels inward from `end` and `extra` outward
    // (toward `out`), those inside the image.
    auto level = [&](int line, int end, int out, int extra) {
      double sum = 0;
      int n = 0;
      for (int k = -extra; k < count; ++k) {
        const long q = end - (long)k * out;
        if (q < 0 || q >= length) continue;
        sum += value(line, (int)q);
        ++n;
      }
      return sum / n;
    };
    for (size_t i = 0; i < windows.size(); ++i) {
      const Window& w = windows[i];
      dark[i] = level(w.line, dark_up ? w.hi : w.lo, step, dark_beyond);
      contrast[i] = level(w.line, dark_up ? w.lo : w.hi, -step, paper_beyond) - dark[i];
    }
  } else {
    // Averaged over the run.
    double paper_sum = 0, dark_sum = 0;
    for (const Window& w : windows) {
      const int dark_end = dark_up ? w.hi : w.lo, paper_end = dark_up ? w.lo : w.hi;
      for (int k = 0; k < count; ++k) {
        dark_sum += value(w.line, dark_end - k * step);
        paper_sum += value(w.line, paper_end + k * step);
      }
    }
    std::fill(contrast.begin(), contrast.end(),
              (paper_sum - dark_sum) / ((double)count * windows.size()));
    std::fill(dark.begin(), dark.end(), dark_sum / ((double)count * windows.size()));
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    const Window& w = windows[i];
    if (!(contrast[i] > 0)) continue;
    double sum = 0;
    for (int p = w.lo; p <= w.hi; ++p) sum += (value(w.line, p) - dark[i]) / contrast[i];
    // Paper below the edge: the paper covers [lo - 0.5, edge]; above it,
    // [edge, hi + 0.5].
    const double edge = dark_up ? w.lo - 0.5 + sum : w.hi + 0.5 - sum;
    points->push_back(down ? EdgePoint{edge, (double)w.line} : EdgePoint{(double)w.line, edge});
  }
}

// Fit of v = alpha + beta u over the points still marked.
static void fit_once(const std::vector<EdgePoint>& pts, const std::vector<char>& keep, bool down,
                     double* alpha, double* beta, double* rms, int* n) {
  double su = 0, sv = 0, suu = 0, suv = 0;
  int m = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (!keep[i]) continue;
    const double u = down ? pts[i].row : pts[i].col, v = down ? pts[i].col : pts[i].row;
    su += u, sv += v, suu += u * u, suv += u * v, ++m;
  }
  *n = m;
  const double d = m * suu - su * su;
  *beta = d > 0 ? (m * suv - su * sv) / d : 0;
  *alpha = m > 0 ? (sv - *beta * su) / m : 0;
  double ss = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (!keep[i]) continue;
    const double u = down ? pts[i].row : pts[i].col, v = down ? pts[i].col : pts[i].row;
    const double e = v - *alpha - *beta * u;
    ss += e * e;
  }
  // Distance from the line, not offset along the scan line.
  *rms = m > 0 ? std::sqrt(ss / m / (1 + *beta * *beta)) : 0;
}

bool fit_edge_line(const std::vector<EdgePoint>& points, bool down, EdgeLine* line) {
  if (points.size() < 5) return false;
  std::vector<char> keep(points.size(), 1);
  double alpha, beta, rms;
  int n;
  fit_once(points, keep, down, &alpha, &beta, &rms, &n);
  const double limit = std::max(3 * rms, 0.5) * std::sqrt(1 + beta * beta);
  for (size_t i = 0; i < points.size(); ++i) {
    const double u = down ? points[i].row : points[i].col, v = down ? points[i].col : points[i].row;
    keep[i] = std::fabs(v - alpha - beta * u) <= limit;
  }
  fit_once(points, keep, down, &alpha, &beta, &rms, &n);
  if (n < 5) return false;
  const double norm = std::sqrt(1 + beta * beta);
  double u0 = 0;
  for (size_t i = 0; i < points.size(); ++i)
    if (keep[i]) u0 += down ? points[i].row : points[i].col;
  u0 /= n;
  line->col = down ? alpha + beta * u0 : u0;
  line->row = down ? u0 : alpha + beta * u0;
  line->dc = down ? beta / norm : 1 / norm;
  line->dr = down ? 1 / norm : beta / norm;
  line->rms = rms;
  line->n = n;
  return true;
}

bool intersect_lines(const EdgeLine& a, const EdgeLine& b, double* col, double* row) {
  const double d = a.dc * b.dr - a.dr * b.dc;
  if (std::fabs(d) < 1e-6) return false;
  const double t = ((b.col - a.col) * b.dr - (b.row - a.row) * b.dc) / d;
  *col = a.col + t * a.dc;
  *row = a.row + t * a.dr;
  return true;
}
