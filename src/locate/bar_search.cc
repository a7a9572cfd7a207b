// Bar target search and fit. The hypotheses come from combs: three or more
// dark strokes of one length and width, side by side at an even spacing,
// as the bars of a low-frequency pattern show in the reduced scan. The fit
// is linear in the inverse map: every edge point on the target line x = c
// (or y = c) gives one equation of the map from scan pixels to target mm.
#include "locate/bar_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "locate/agreement.h"
#include "locate/edge_lines.h"
#include "locate/scale_check.h"

namespace {

// Below this scaled gray a block counts as part of a bar.
const float kBarThreshold = 0.5f;
// Lowest agreement of predicted and seen bar coverage that counts as the target.
const double kMinCoverage = 0.9;
// Bars at least this wide (pixels) are read one by one.
const double kWideBarPx = 4;
// Paper assumed beyond the target's outer edges, mm.
const double kOuterPaperMm = 1.0;
// Bars at least this wide (mm) stay clearly darker than the paper at any
// blur the scans hold, though a steep tone curve may leave them well short
// of the ink's gray; finer ones may fade to the paper's.
const double kCoarseBarMm = 0.2;
// Bars at least this wide (mm) keep a plateau at the ink's own gray between
// their edges' ramps whatever the tone curve: at blur sigma 0.08 mm their
// middle lies 2.5 sigma from either edge.
const double kPlateauBarMm = 0.4;

struct Stroke {
  double cx, cy;   // centroid, blocks
  double len, wid; // blocks
  double ux, uy;   // unit vector along the stroke
};

// A dark blob shaped like a filled thin rectangle.
bool stroke_of(const Blob& b, Stroke* s) {
  if (b.n < 8 || b.border) return false;
  const double det = b.sxx * b.syy - b.sxy * b.sxy, tr = b.sxx + b.syy;
  if (!(det > 0)) return false;
  const double disc = std::sqrt(std::max(0.0, tr * tr / 4 - det));
  const double l1 = tr / 2 + disc, l2 = tr / 2 - disc;
  const double fill = b.n / (12 * std::sqrt(det));
  if (!(l2 > 0) || fill < 0.75 || fill > 1.33) return false;
  s->len = std::sqrt(12 * l1);
  s->wid = std::sqrt(12 * l2);
  if (s->len < 4 * s->wid) return false;
  const double theta = 0.5 * std::atan2(2 * b.sxy, b.sxx - b.syy);
  s->cx = b.cx;
  s->cy = b.cy;
  s->ux = std::cos(theta);
  s->uy = std::sin(theta);
  return true;
}

bool alike(const Stroke& a, const Stroke& b) {
  const double along = (b.cx - a.cx) * a.ux + (b.cy - a.cy) * a.uy;
  return std::fabs(b.len / a.len - 1) < 0.15 && b.wid < 1.6 * a.wid && a.wid < 1.6 * b.wid &&
         std::fabs(a.ux * b.uy - a.uy * b.ux) < 0.07 && std::fabs(along) < 0.15 * a.len;
}

// Runs of three or more alike strokes at an even spacing, each in order
// across the strokes.
std::vector<std::vector<size_t>> combs(const std::vector<Stroke>& s) {
  std::vector<std::vector<size_t>> out;
  for (size_t i = 0; i < s.size(); ++i) {
    std::vector<std::pair<double, size_t>> row;
    for (size_t j = 0; j < s.size(); ++j)
      if (j == i || alike(s[i], s[j]))
        row.push_back({(s[j].cx - s[i].cx) * -s[i].uy + (s[j].cy - s[i].cy) * s[i].ux, j});
    std::sort(row.begin(), row.end());
    size_t start = 0;
    while (start + 2 < row.size()) {
      const double gap = row[start + 1].first - row[start].first;
      size_t end = start + 1;
      while (end + 1 < row.size() &&
             std::fabs((row[end + 1].first - row[end].first) / gap - 1) < 0.2)
        ++end;
      if (end - start >= 2 && gap > 1.2 * s[i].wid) {
        std::vector<size_t> c;
        for (size_t k = start; k <= end; ++k) c.push_back(row[k].second);
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
      }
      start = end;
    }
  }
  return out;
}

int bar_count(const ModelPatch& p) { return (int)std::lround(p.w * p.frequency + 0.5); }

// Length of [p.x, p.x + u] covered by bars (each bar the first half of a
// period).
double bar_length(const ModelPatch& p, double u) {
  if (u <= 0) return 0;
  u = std::min(u, p.w);
  const double period = 1 / p.frequency, whole = std::floor(u / period);
  return whole * period / 2 + std::min(u - whole * period, period / 2);
}

// Share of the cell [x0, x1] x [y0, y1] (mm) covered by bars.
double bar_coverage(const TargetModel& m, double x0, double y0, double x1, double y1) {
  double area = 0;
  for (const ModelPatch& p : m.patches) {
    if (p.kind != 'b' || p.frequency <= 0) continue;
    const double h = std::min(y1, p.y + p.h) - std::max(y0, p.y);
    if (h <= 0) continue;
    area += h * (bar_length(p, x1 - p.x) - bar_length(p, x0 - p.x));
  }
  return area / ((x1 - x0) * (y1 - y0));
}

// Width (mm) of the narrowest bars of the patterns the cell [x0, x1] x
// [y0, y1] (mm) meets; infinite where it meets none.
double narrowest_bar(const TargetModel& m, double x0, double y0, double x1, double y1) {
  double narrowest = HUGE_VAL;
  for (const ModelPatch& p : m.patches)
    if (p.kind == 'b' && p.frequency > 0 && x1 > p.x && x0 < p.x + p.w && y1 > p.y &&
        y0 < p.y + p.h)
      narrowest = std::min(narrowest, 0.5 / p.frequency);
  return narrowest;
}

// Width (mm) of the target's widest bars.
double widest_bar(const TargetModel& m) {
  double widest = 0;
  for (const ModelPatch& p : m.patches)
    if (p.kind == 'b' && p.frequency > 0) widest = std::max(widest, 0.5 / p.frequency);
  return widest;
}

// Agreement of the bar coverage of the cells of a grid over the target with
// their darkness in the coarse image, over the cells inside the image;
// *inside is their share. Cells meeting bars narrower than kCoarseBarMm are
// left out: how dark such a pattern looks depends on the blur and the tone
// curve, not on the layout. Of the others, the paper and the patterns of
// plateau bars must agree in scale: a plateau bar is as dark as the ink
// under any tone curve, so a cell's gray falls in proportion to the share
// of it the bars cover (a pattern of finer bars put in their place by a
// wrong hypothesis fails here). Every pattern kept, however gray the blur
// and the tone curve leave it, must agree in order: darker wherever it
// covers more (a hypothesis turned about the widest pattern, which puts
// the rest on bare paper, fails here). The score is the lower of the two.
double coverage_agreement(const TargetModel& m, const CoarseImage& ci, const Affine& T,
                          double* inside) {
  // The cells cover the patterns' bounding box, not the target rectangle:
  // a frame line on the target edge, or whatever lies in a margin between
  // the patterns and the edge, is not part of the model. About 1200 cells,
  // near square.
  double bx0 = HUGE_VAL, by0 = HUGE_VAL, bx1 = -HUGE_VAL, by1 = -HUGE_VAL;
  for (const ModelPatch& p : m.patches)
    if (p.kind == 'b' && p.w > 0 && p.h > 0) {
      bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y);
      bx1 = std::max(bx1, p.x + p.w), by1 = std::max(by1, p.y + p.h);
    }
  *inside = 0;
  if (!(bx1 > bx0 && by1 > by0)) return -1;
  const double bw = bx1 - bx0, bh = by1 - by0;
  const int nx = std::max(4, (int)std::lround(std::sqrt(1200 * bw / bh)));
  const int ny = std::max(4, 1200 / nx);
  const double plateau = std::min(kPlateauBarMm, widest_bar(m));
  std::vector<double> want, seen, plateau_want, plateau_seen;
  int cells_inside = 0;
  for (int iy = 0; iy < ny; ++iy)
    for (int ix = 0; ix < nx; ++ix) {
      double dark = 0;
      bool in = true;
      for (int sy = 0; sy < 4 && in; ++sy)
        for (int sx = 0; sx < 4 && in; ++sx) {
          const double x = bx0 + bw * (ix + (sx + 0.5) / 4) / nx,
                       y = by0 + bh * (iy + (sy + 0.5) / 4) / ny;
          double col, row;
          T.apply(x, y, &col, &row);
          const double c = ci.from_scan(col), r = ci.from_scan(row);
          in = ci.contains(c, r);
          dark += 1 - ci.at(c, r);
        }
      if (!in) continue;
      ++cells_inside;
      const double x0 = bx0 + bw * ix / nx, y0 = by0 + bh * iy / ny,
                   x1 = bx0 + bw * (ix + 1) / nx, y1 = by0 + bh * (iy + 1) / ny;
      const double narrowest = narrowest_bar(m, x0, y0, x1, y1);
      if (narrowest < kCoarseBarMm) continue;
      const double cover = bar_coverage(m, x0, y0, x1, y1);
      want.push_back(cover);
      seen.push_back(dark);
      if (narrowest >= plateau) {
        plateau_want.push_back(cover);
        plateau_seen.push_back(dark);
      }
    }
  *inside = cells_inside / (double)(nx * ny);
  return std::min(correlation(plateau_want, plateau_seen), order_agreement(want, seen));
}

// The map that puts pattern p's bars on the comb's strokes, taken in
// `order`; the target's y axis along the strokes, turned so that the map
// keeps the screen's sense of rotation, or with `mirror` reverses it.
bool comb_map(const ModelPatch& p, const std::vector<Stroke>& s, const std::vector<size_t>& order,
              const CoarseImage& ci, bool mirror, Affine* T) {
  const Stroke& first = s[order.front()];
  const Stroke& last = s[order.back()];
  const double vx = last.cx - first.cx, vy = last.cy - first.cy;
  double ux = first.ux, uy = first.uy;
  if ((vx * uy - vy * ux < 0) != mirror) ux = -ux, uy = -uy;
  const double bw = 0.5 / p.frequency;
  std::vector<double> mm, px;
  for (size_t j = 0; j < order.size(); ++j) {
    const Stroke& q = s[order[j]];
    const double x = p.x + j / p.frequency + bw / 2;
    for (int end = -1; end <= 1; ++end) {
      mm.push_back(x);
      mm.push_back(p.y + p.h / 2 + end * p.h / 2);
      px.push_back(ci.to_scan(q.cx + end * q.len / 2 * ux));
      px.push_back(ci.to_scan(q.cy + end * q.len / 2 * uy));
    }
  }
  return fit_affine(reinterpret_cast<const double(*)[2]>(mm.data()),
                    reinterpret_cast<const double(*)[2]>(px.data()), (int)mm.size() / 2, T);
}

// A point on the target line x = value or y = value (mm).
struct LinePoint {
  EdgePoint p;
  bool on_x;  // on a line x = value
  double value;
};

// Points on the middle line x = (left.x0 + right.x0) / 2 of a bar: halfway
// between its two edges on every scan line that crosses both. A blur that
// keeps the bar from its dark level moves the two edges' readings toward or
// away from each other alike, so the midpoint keeps none of it. A steep
// tone curve, applied to each pixel's value after the pixel has gathered
// its light, makes each reading depend on where the edge falls within a
// pixel (by up to 0.4 px), differently at the two edges; bar_centre
// depends on it far less and takes over once the map is close.
void bar_middle(const GrayView& view, const Affine& T, const EdgeRun& left, const EdgeRun& right,
                std::vector<LinePoint>* out) {
  std::vector<EdgePoint> a, b;
  edge_points(view, T, left, &a);
  edge_points(view, T, right, &b);
  // Both edges' points come in rising order of whole scan rows where the
  // bars run down the scan, of whole columns where they run across.
  const bool down = std::fabs(T.a[5]) >= std::fabs(T.a[2]);
  auto line_of = [down](const EdgePoint& q) { return down ? q.row : q.col; };
  size_t j = 0;
  for (const EdgePoint& e : a) {
    while (j < b.size() && line_of(b[j]) < line_of(e)) ++j;
    if (j < b.size() && line_of(b[j]) == line_of(e))
      out->push_back({{(e.col + b[j].col) / 2, (e.row + b[j].row) / 2}, true,
                      (left.x0 + right.x0) / 2});
  }
}

// Bilinear value of the view at a scan position; false outside the image.
bool sample(const GrayView& view, double col, double row, double* value) {
  const long cols = view.img->cols, rows = view.img->rows;
  if (!(col >= 0 && row >= 0 && col <= cols - 1 && row <= rows - 1)) return false;
  const unsigned c0 = (unsigned)std::min<long>((long)col, std::max(0L, cols - 2));
  const unsigned r0 = (unsigned)std::min<long>((long)row, std::max(0L, rows - 2));
  const unsigned c1 = std::min<unsigned>(c0 + 1, (unsigned)cols - 1),
                 r1 = std::min<unsigned>(r0 + 1, (unsigned)rows - 1);
  const double fc = col - c0, fr = row - r0;
  *value = (1 - fr) * ((1 - fc) * view.at(c0, r0) + fc * view.at(c1, r0)) +
           fr * ((1 - fc) * view.at(c0, r1) + fc * view.at(c1, r1));
  return true;
}

// Points on the middle line of bar j of pattern p, one per pixel along it
// between y0 and y1 (mm): the centroid of the bar's darkness across one
// period centred where T puts the bar, taken against the gray halfway to
// either neighbour. A bar and its neighbours blurred alike are symmetric
// about its middle, and stay so under any tone curve; the centroid of the
// pixels' values stays close to the middle wherever the bar falls on the
// pixel grid, with or without a plateau. T must put the bar within a
// quarter period of where it lies.
void bar_centre(const ModelPatch& p, int j, double y0, double y1, const GrayView& view,
                const Affine& T, std::vector<LinePoint>* out) {
  const double px_per_mm = std::sqrt(std::fabs(T.det()));
  if (!(px_per_mm > 0)) return;
  const double period = 1 / p.frequency, middle = p.x + j * period + period / 4;
  const int across = std::max(8, (int)std::ceil(4 * period * px_per_mm));  // steps of 1/4 px
  const double step = period / across;
  std::vector<double> g(across + 1);
  for (int k = 0; k < (int)std::floor((y1 - y0) * px_per_mm); ++k) {
    const double y = y0 + (k + 0.5) / px_per_mm;
    bool inside = true;
    for (int i = 0; i <= across && inside; ++i) {
      double col, row;
      T.apply(middle - period / 2 + i * step, y, &col, &row);
      inside = sample(view, col, row, &g[i]);
    }
    if (!inside) continue;
    // Trapezoid sums of the darkness and its moment about the window's middle.
    const double gap = (g[0] + g[across]) / 2;
    double dark = 0, moment = 0;
    for (int i = 0; i <= across; ++i) {
      const double d = (i == 0 || i == across ? 0.5 : 1) * (gap - g[i]);
      dark += d;
      moment += d * (i * step - period / 2);
    }
    if (!(dark > 0)) continue;
    LinePoint q;
    T.apply(middle + moment / dark, y, &q.p.col, &q.p.row);
    q.on_x = true;
    q.value = middle;
    out->push_back(q);
  }
}

// Where the top or bottom line y = edge_y of pattern p lies, whose bars lie
// toward dir (+1 down the target, -1 up): per stretch of whole periods
// along it (at least 0.5 mm where the pattern holds two such), the
// stretch's middle x and the edge's offset in mm toward dir from where T
// puts it, NaN where the window leaves the image or shows no step. The
// profile across the edge, sampled in the target frame, is averaged along
// the stretch, where the bars' modulation cancels and a step from the
// paper to the pattern's mean gray remains; its position is read by the
// gray sum as in edge_points, from levels taken alike at both ends of a
// window reaching reach_mm to either side.
std::vector<std::pair<double, double>> pattern_edge(const ModelPatch& p, double edge_y, int dir,
                                                    double reach_mm, const GrayView& view,
                                                    const Affine& T) {
  std::vector<std::pair<double, double>> offsets;
  const double px_per_mm = std::sqrt(std::fabs(T.det()));
  if (!(px_per_mm > 0) || p.frequency <= 0) return offsets;
  const double h = 1 / px_per_mm;  // one pixel across, mm
  const int n = 2 * (int)std::ceil(reach_mm / h);
  if (n < 8) return offsets;
  const double half = n * h / 2;
  const double period = 1 / p.frequency;
  const int periods = (int)std::floor(p.w * p.frequency + 1e-6);
  // Stretches of at least 0.5 mm where the pattern holds two of them, else
  // of one period: a pattern of few fine bars still gives two points.
  const int per_stretch =
      std::max(1, std::min((int)std::ceil(0.5 * p.frequency), periods / 2));
  const double stretch = per_stretch * period;
  const int along = std::max(8 * per_stretch, (int)std::ceil(stretch * px_per_mm / 0.5));
  const int ends = std::max(2, n / 6);
  std::vector<double> g(n);
  for (int s = 0; s + per_stretch <= periods; s += per_stretch) {
    const double x0 = p.x + s * period;
    bool inside = true;
    for (int j = 0; j < n && inside; ++j) {
      const double y = edge_y + dir * (-half + (j + 0.5) * h);
      double sum = 0;
      for (int k = 0; k < along && inside; ++k) {
        double col, row, v = 0;
        T.apply(x0 + (k + 0.5) * stretch / along, y, &col, &row);
        inside = sample(view, col, row, &v);
        sum += v;
      }
      g[j] = sum / along;
    }
    double paper = 0, dark = 0;
    for (int j = 0; j < ends; ++j) paper += g[j] / ends, dark += g[n - 1 - j] / ends;
    double e = std::nan("");
    if (inside && paper > dark) {
      e = -half;
      for (int j = 0; j < n; ++j) e += h * (g[j] - dark) / (paper - dark);
    }
    offsets.push_back({x0 + stretch / 2, e});
  }
  return offsets;
}

// Points on the middle line of pattern p, halfway between its top and
// bottom edges as pattern_edge reads them over the same stretch. A tone
// curve that is not linear shifts the gray sum's reading of a blurred step
// toward the paper or the bars alike at both edges, hence in opposite
// directions along the target; the midpoint keeps none of it, whatever the
// curve.
void pattern_middle(const ModelPatch& p, double top_paper_mm, double bottom_paper_mm,
                    const GrayView& view, const Affine& T, bool edges_too,
                    std::vector<LinePoint>* out) {
  const double px_per_mm = std::sqrt(std::fabs(T.det()));
  if (!(px_per_mm > 0)) return;
  const double reach =
      std::min({kRampMm + 2 / px_per_mm, top_paper_mm / 2, bottom_paper_mm / 2, p.h / 2});
  const auto top = pattern_edge(p, p.y, 1, reach, view, T);
  const auto bottom = pattern_edge(p, p.y + p.h, -1, reach, view, T);
  // The same stretches at both edges.
  for (size_t s = 0; s < top.size() && s < bottom.size(); ++s) {
    if (std::isnan(top[s].second) || std::isnan(bottom[s].second)) continue;
    LinePoint q;
    T.apply(top[s].first, p.y + p.h / 2 + (top[s].second - bottom[s].second) / 2, &q.p.col,
            &q.p.row);
    q.on_x = false;
    q.value = p.y + p.h / 2;
    out->push_back(q);
    if (!edges_too) continue;
    for (const double edge : {p.y, p.y + p.h}) {
      const double offset = edge == p.y ? top[s].second : -bottom[s].second;
      T.apply(top[s].first, edge + offset, &q.p.col, &q.p.row);
      q.value = edge;
      out->push_back(q);
    }
  }
}

// Points on the middle lines of the bars wide enough to stand apart in the
// scan, and of every pattern between its top and bottom. The first pass
// (`first`), under the comb's map, takes the bars of only the coarse
// patterns, by their edges, whose windows find the steepest fall near
// where the map puts them; the later ones every inner bar of every
// pattern, by its centroid. The outer bars are left to the first pass: the
// paper beyond them is lighter than the gaps inside a blurred pattern.
std::vector<LinePoint> middle_points(const TargetModel& m, const GrayView& view, const Affine& T,
                                     bool first) {
  std::vector<LinePoint> out;
  // Patterns in one row put every middle point on one line, or, of unequal
  // heights, on lines a fraction of a pattern apart: the scale across the
  // row is then open, or rests on that short lever, where the noise of the
  // points grows by the target's height over it. Their top and bottom
  // edges then count too. A tone curve that is not linear moves those two
  // readings apart or together, the scale with them, while the middle
  // stays; rows of patterns a pattern's height apart and more fix the
  // scale by their middles alone.
  double lowest = HUGE_VAL, highest = -HUGE_VAL, shortest = HUGE_VAL;
  for (const ModelPatch& p : m.patches)
    if (p.kind == 'b') {
      lowest = std::min(lowest, p.y + p.h / 2);
      highest = std::max(highest, p.y + p.h / 2);
      shortest = std::min(shortest, p.h);
    }
  const bool one_row = highest - lowest < shortest;
  const double px_per_mm = std::hypot(T.a[1], T.a[4]);
  for (size_t i = 0; i < m.patches.size(); ++i) {
    const ModelPatch& p = m.patches[i];
    if (p.kind != 'b' || p.w <= 0 || p.h <= 0 || p.frequency <= 0) continue;
    const double bw = 0.5 / p.frequency, y0 = p.y + 0.15 * p.h, y1 = p.y + 0.85 * p.h;
    const int n = bar_count(p);
    const bool apart = bw * px_per_mm >= kWideBarPx;
    if (apart && !first)
      for (int j = 1; j + 1 < n; ++j) bar_centre(p, j, y0, y1, view, T, &out);
    if (apart && first && bw >= kCoarseBarMm)
      for (int j = 0; j < n; ++j) {
        const double xl = p.x + j / p.frequency, xr = std::min(xl + bw, p.x + p.w);
        // Windows alike at both edges, even where paper lies beyond the
        // outer bars, so that both readings shift alike.
        EdgeRun left{xl, y0, xl, y1, 1, 0, bw, bw};
        left.search_mm = 0.4 * bw;
        EdgeRun right{xr, y0, xr, y1, -1, 0, bw, bw};
        right.search_mm = 0.4 * bw;
        bar_middle(view, T, left, right, &out);
      }
    const double top_paper = paper_beside(m, i, false, p.y, p.x, p.x + p.w, -1, kOuterPaperMm);
    const double bottom_paper =
        paper_beside(m, i, false, p.y + p.h, p.x, p.x + p.w, 1, kOuterPaperMm);
    pattern_middle(p, top_paper, bottom_paper, view, T, one_row, &out);
  }
  return out;
}

// The inverse map from the line points, fitted again without the points
// more than 3 RMS (at least 0.5 px) off; T its inverse.
bool fit_map(std::vector<LinePoint> pts, Affine* T, double* residual) {
  Affine S;
  for (int pass = 0; pass < 2; ++pass) {
    for (int axis = 0; axis < 2; ++axis) {
      std::vector<double> uv, v;
      for (const LinePoint& q : pts)
        if (q.on_x == (axis == 0)) {
          uv.push_back(q.p.col);
          uv.push_back(q.p.row);
          v.push_back(q.value);
        }
      if (v.size() < 10 ||
          !fit_plane(reinterpret_cast<const double(*)[2]>(uv.data()), v.data(), (int)v.size(),
                     S.a + 3 * axis))
        return false;
    }
    // Distance in pixels of each point from its line.
    auto off = [&](const LinePoint& q) {
      const double* s = S.a + (q.on_x ? 0 : 3);
      return (s[0] + s[1] * q.p.col + s[2] * q.p.row - q.value) / std::hypot(s[1], s[2]);
    };
    double ss = 0;
    for (const LinePoint& q : pts) ss += off(q) * off(q);
    const double rms = std::sqrt(ss / pts.size());
    *residual = rms;
    if (pass == 1) break;
    const double limit = std::max(3 * rms, 0.5);
    pts.erase(std::remove_if(pts.begin(), pts.end(),
                             [&](const LinePoint& q) { return std::fabs(off(q)) > limit; }),
              pts.end());
  }
  return invert(S, T);
}

}  // namespace

bool locate_bars(const TargetModel& m, const StoredImage& img, const CoarseImage& ci, BarFit* fit,
                 Miss* why, std::string* detail) {
  std::vector<Stroke> strokes;
  for (const Blob& b : dark_blobs(ci, kBarThreshold)) {
    Stroke s;
    if (stroke_of(b, &s)) strokes.push_back(s);
  }
  double best = -2;
  bool cut = false, mirrored = false;
  Affine T;
  std::vector<Affine> accepted;  // every hypothesis that counts as the target
  for (const std::vector<size_t>& c : combs(strokes)) {
    double len = 0;
    for (size_t i : c) len += strokes[i].len / c.size();
    const double spacing = std::hypot(strokes[c.back()].cx - strokes[c.front()].cx,
                                      strokes[c.back()].cy - strokes[c.front()].cy) /
                           (c.size() - 1);
    for (const ModelPatch& p : m.patches) {
      if (p.kind != 'b' || bar_count(p) != (int)c.size() || p.frequency <= 0) continue;
      const double ratio = len / spacing / (p.h * p.frequency);
      // The bars' length over their spacing in pixels: the pattern's shape
      // times the ratio of the two resolutions, up to 1:2 either way.
      if (ratio < 0.7 / 2.3 || ratio > 1.4 * 2.3) continue;
      for (int hypothesis = 0; hypothesis < 4; ++hypothesis) {
        const bool reversed = hypothesis & 1, mirror = hypothesis & 2;
        std::vector<size_t> order = c;
        if (reversed) std::reverse(order.begin(), order.end());
        Affine H;
        if (!comb_map(p, strokes, order, ci, mirror, &H)) continue;
        if (!plausible_resolution(H)) continue;
        double inside;
        const double agreement = coverage_agreement(m, ci, H, &inside);
        if (mirror) {
          mirrored = mirrored || (inside == 1 && agreement >= kMinCoverage);
        } else if (inside < 1) {
          cut = cut || (inside >= 0.5 && agreement >= kMinCoverage);
        } else {
          if (agreement >= kMinCoverage) accepted.push_back(H);
          if (agreement > best) {
            best = agreement;
            T = H;
          }
        }
      }
    }
  }
  if (best < kMinCoverage) {
    *why = mirrored ? Miss::mirrored : cut ? Miss::cut : Miss::no_target;
    return false;
  }
  for (const Affine& H : accepted)
    if (apart(m, T, H)) {
      *why = Miss::two;
      return false;
    }
  *detail = scale_misfit(T, img);
  if (!detail->empty()) {
    *why = Miss::scale;
    return false;
  }
  const GrayView view = plain_view(img, ci.flipped);
  // The comb's map may be a few tenths of a millimetre off across the
  // target, more than the narrow bars allow: the first pass takes the
  // coarse bars only.
  for (bool first : {true, false, false})
    if (!fit_map(middle_points(m, view, T, first), &T, &fit->residual)) {
      *why = Miss::unfitted;
      return false;
    }
  fit->T = T;
  return true;
}
