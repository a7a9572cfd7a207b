// The location pipeline: dark corner patches in a reduced scan give the
// hypotheses of where the target lies and how it is turned; the density
// patches the data file predicts decide among them; the patch edges, fitted
// as lines at full resolution, give the corners.
#include "locate/locate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/units.h"
#include "locate/affine.h"
#include "locate/agreement.h"
#include "locate/model_check.h"
#include "locate/bar_search.h"
#include "locate/coarse_image.h"
#include "locate/edge_lines.h"
#include "locate/refusal.h"
#include "locate/scale_check.h"
#include "locate/target_model.h"

namespace {

// Below this scaled gray a block counts as dark: well under the sine
// patches' mean, well over the corner patches.
const float kDarkThreshold = 0.4f;
// Filled dark blocks, the largest first, taken as candidate corner patches.
const size_t kMaxBlobs = 64;
// Three corner patches tried as a cut target's at most (and as many pairs).
const long kMaxCutTries = 5000;
// The largest skew (degrees) a target is looked for at when its turn cannot
// be read from its corner patches.
const int kMaxSkewDeg = 10;
// Lowest agreement (correlation of density and gray) that counts as the target.
const double kMinAgreement = 0.9;

struct Point {
  double col, row;
};

double centre_x(const ModelPatch& p) { return p.x + p.w / 2; }
double centre_y(const ModelPatch& p) { return p.y + p.h / 2; }

// Places of bare paper inside the target: points at least kPaperClearMm
// from every patch and from the target edge, at most about 40 of them,
// spread over it.
const double kPaperClearMm = 0.45;
std::vector<MmPoint> paper_places(const TargetModel& m) {
  std::vector<MmPoint> all;
  const double step = 0.25;
  for (double y = kPaperClearMm; y <= m.height - kPaperClearMm; y += step)
    for (double x = kPaperClearMm; x <= m.width - kPaperClearMm; x += step) {
      bool clear = true;
      for (const ModelPatch& p : m.patches)
        clear = clear && (x < p.x - kPaperClearMm || x > p.x + p.w + kPaperClearMm ||
                          y < p.y - kPaperClearMm || y > p.y + p.h + kPaperClearMm);
      if (clear) all.push_back({x, y});
    }
  std::vector<MmPoint> kept;
  const size_t every = all.size() / 40 + 1;
  for (size_t i = every / 2; i < all.size(); i += every) kept.push_back(all[i]);
  return kept;
}

// Rank correlation between the reflectance the data file gives each density
// and corner patch and the mean gray the coarse image shows over its inner
// part: whatever the tone curve, gray rises with reflectance. -2 when a
// patch falls outside the image, unless `partial`: then the patches inside
// are compared (at least six). With `paper`, those places count too, as
// lighter than any patch: a claim about a target that was not found (that
// it is cut or mirrored) must not rest on dark squares that happen to
// follow the densities, as in a checkerboard or in noise; nor may more
// than a quarter of the patches show more than kPatchyRange of the paper's
// gray across their inner part, where a printed patch is uniform.
const double kPatchyRange = 0.2;
double density_agreement(const TargetModel& m, const CoarseImage& ci, const Affine& T,
                         bool partial = false, const std::vector<MmPoint>* paper = nullptr) {
  std::vector<double> want, seen;
  size_t patchy = 0;
  for (const ModelPatch& p : m.patches) {
    if ((p.kind != 'c' && p.kind != 'd') || p.w <= 0 || p.h <= 0) continue;
    double sum = 0, lo = HUGE_VAL, hi = -HUGE_VAL;
    bool inside = true;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double col, row;
        T.apply(p.x + p.w * (0.2 + 0.2 * i), p.y + p.h * (0.2 + 0.2 * j), &col, &row);
        const double c = ci.from_scan(col), r = ci.from_scan(row);
        inside = inside && ci.contains(c, r);
        const double v = ci.at(c, r);
        sum += v;
        lo = std::min(lo, v), hi = std::max(hi, v);
      }
    if (!inside) {
      if (!partial) return -2;
      continue;
    }
    want.push_back(-p.density);
    seen.push_back(sum / 16);
    patchy += hi - lo > kPatchyRange;
  }
  if (want.size() < (partial ? 6u : 3u)) return -2;
  if (paper && 4 * patchy > want.size()) return -2;
  for (size_t i = 0; paper && i < paper->size(); ++i) {
    double col, row;
    T.apply((*paper)[i].first, (*paper)[i].second, &col, &row);
    const double c = ci.from_scan(col), r = ci.from_scan(row);
    if (!ci.contains(c, r)) continue;
    want.push_back(1);
    seen.push_back(ci.at(c, r));
  }
  return correlation(ranks(want), ranks(seen));
}

// Paper bands beside a patch shallower than this (mm) are not read: their
// middle would lie in the blur of the edges around them.
const double kBandMm = 1.0;

// Mean light (the stored gray, turned when the scan stores the paper dark)
// of the paper bands beside patch idx that lie inside the target, each read
// in its middle over the middle of the patch's side. False when the patch
// has no such band.
bool paper_light_beside(const TargetModel& m, size_t idx, const StoredImage& img, const Affine& T,
                        bool flipped, double* light) {
  const ModelPatch& p = m.patches[idx];
  const double top = (1u << img.bits) - 1;
  double sum = 0;
  int n = 0;
  for (int side = 0; side < 4; ++side) {
    const bool vertical = side < 2;  // the sides x = const
    const int dir = side % 2 ? 1 : -1;
    const double at = vertical ? (dir > 0 ? p.x + p.w : p.x) : (dir > 0 ? p.y + p.h : p.y);
    const double s0 = vertical ? p.y : p.x, s1 = vertical ? p.y + p.h : p.x + p.w;
    const double to_border = dir > 0 ? (vertical ? m.width : m.height) - at : at;
    const double depth = std::min(paper_beside(m, idx, vertical, at, s0, s1, dir, 4.0), to_border);
    if (depth < kBandMm) continue;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 3; ++j) {
        const double along = s0 + (s1 - s0) * (0.2 + 0.6 * i / 7);
        const double across = at + dir * depth * (0.3 + 0.2 * j);
        double col, row;
        T.apply(vertical ? across : along, vertical ? along : across, &col, &row);
        const long c = std::lround(col), r = std::lround(row);
        if (c < 0 || r < 0 || c >= (long)img.cols || r >= (long)img.rows) continue;
        const double g = img.at((unsigned)c, (unsigned)r);
        sum += flipped ? top - g : g;
        ++n;
      }
  }
  if (n == 0) return false;
  *light = sum / n;
  return true;
}

// Points (gray, reflectance) of the density patches: the mean stored gray
// over 24 x 24 points of the inner part of each, placed by T (the table's
// points carry their noise into every edge read through it). A light
// fall-off across the scan dims each patch by the light where it lies and
// would bend the table; so when every density patch has paper beside it,
// its light is scaled by the paper's mean light over the light beside it.
std::vector<std::pair<double, double>> density_points(const TargetModel& m, const StoredImage& img,
                                                      const Affine& T, bool flipped) {
  std::vector<std::pair<double, double>> pts;
  std::vector<double> paper;  // light beside each
  bool every_beside = true;
  const double top = (1u << img.bits) - 1;
  for (size_t idx = 0; idx < m.patches.size(); ++idx) {
    const ModelPatch& p = m.patches[idx];
    if (p.kind != 'd' || p.w <= 0 || p.h <= 0) continue;
    double sum = 0;
    int n = 0;
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 24; ++j) {
        double col, row;
        T.apply(p.x + p.w * (0.2 + 0.6 * i / 23), p.y + p.h * (0.2 + 0.6 * j / 23), &col, &row);
        const long c = std::lround(col), r = std::lround(row);
        if (c < 0 || r < 0 || c >= (long)img.cols || r >= (long)img.rows) continue;
        sum += img.at((unsigned)c, (unsigned)r);
        ++n;
      }
    if (!n) continue;
    pts.push_back({sum / n, std::pow(10.0, -p.density)});
    double light = 0;
    every_beside = every_beside && paper_light_beside(m, idx, img, T, flipped, &light) && light > 0;
    paper.push_back(light);
  }
  if (!every_beside) return pts;
  double mean = 0;
  for (double l : paper) mean += l / paper.size();
  for (size_t i = 0; i < pts.size(); ++i) {
    const double light = (flipped ? top - pts[i].first : pts[i].first) * mean / paper[i];
    pts[i].first = flipped ? top - light : light;
  }
  return pts;
}

// A dark blob shaped like a filled square or oblong: for a filled rectangle
// the area is 12 sqrt(det) of its second moments.
bool filled_block(const Blob& b) {
  if (b.n < 12 || b.border) return false;
  const double det = b.sxx * b.syy - b.sxy * b.sxy;
  if (!(det > 0)) return false;
  const double fill = b.n / (12 * std::sqrt(det));
  const double tr = b.sxx + b.syy, disc = std::sqrt(std::max(0.0, tr * tr / 4 - det));
  const double aspect = std::sqrt((tr / 2 + disc) / std::max(1e-9, tr / 2 - disc));
  return fill > 0.8 && fill < 1.25 && aspect < 2.5;
}

// Three corner patches whose fourth would lie at or beyond the image edge,
// in a target whose density patches inside the image agree: a target cut
// by the edge. b is the corner between a and c.
bool cut_target(const TargetModel& m, const std::vector<MmPoint>& paper, const CoarseImage& ci,
                const double mm[4][2], const Blob& a, const Blob& b, const Blob& c) {
  const double dx = a.cx + c.cx - b.cx, dy = a.cy + c.cy - b.cy;
  const double side = std::sqrt((double)b.n);
  if (dx > side && dy > side && dx < ci.cols - 1 - side && dy < ci.rows - 1 - side) return false;
  const Blob* q[3] = {&a, &b, &c};
  for (int turn = 0; turn < 4; ++turn)
    for (int flip = 0; flip < 2; ++flip) {
      // Corners k, k+1, k+2 (or the reverse) of the target on a, b, c.
      double from[3][2], to[3][2];
      for (int i = 0; i < 3; ++i) {
        const int k = flip ? (turn + 2 - i + 4) % 4 : (turn + i) % 4;
        from[i][0] = mm[k][0];
        from[i][1] = mm[k][1];
        to[i][0] = ci.to_scan(q[i]->cx);
        to[i][1] = ci.to_scan(q[i]->cy);
      }
      Affine T;
      if (fit_affine(from, to, 3, &T) && T.det() > 0 &&
          density_agreement(m, ci, T, true, &paper) >= kMinAgreement)
        return true;
    }
  return false;
}

// The similarity, in scan pixels, that scales target mm by s blocks per mm,
// turns them by t (radians, clockwise on the screen) and puts the target
// point (x, y) on blob a's centre.
Affine similarity_on(const CoarseImage& ci, double x, double y, const Blob& a, double s, double t) {
  const double c = s * std::cos(t), sn = s * std::sin(t);
  Affine T;
  T.a[1] = c * ci.k, T.a[2] = -sn * ci.k, T.a[4] = sn * ci.k, T.a[5] = c * ci.k;
  T.a[0] = ci.to_scan(a.cx) - T.a[1] * x - T.a[2] * y;
  T.a[3] = ci.to_scan(a.cy) - T.a[4] * x - T.a[5] * y;
  return T;
}

// Whether T puts every target corner but those in `inside` (a bit a
// corner) at or beyond the image edge (within `side` blocks of it), and
// the density patches that stay inside agree: a target cut by the edge.
bool cut_under(const TargetModel& m, const std::vector<MmPoint>& paper, const CoarseImage& ci,
               const double mm[4][2], const Affine& T, int inside, double side) {
  for (int q = 0; q < 4; ++q) {
    if (inside & (1 << q)) continue;
    double col, row;
    T.apply(mm[q][0], mm[q][1], &col, &row);
    const double bc = ci.from_scan(col), br = ci.from_scan(row);
    if (bc >= side && br >= side && bc <= ci.cols - 1 - side && br <= ci.rows - 1 - side)
      return false;
  }
  return density_agreement(m, ci, T, true, &paper) >= kMinAgreement;
}

// Two corner patches a and b of a target whose other two lie beyond the
// image edge: the turn and scale that put corners k and j of the target on
// a and b.
bool cut_at_two(const TargetModel& m, const std::vector<MmPoint>& paper, const CoarseImage& ci,
                const double mm[4][2], double corner_side_mm, const Blob& a, const Blob& b) {
  const double side = std::sqrt((double)(a.n + b.n) / 2);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) {
      if (j == k) continue;
      const double ux = mm[j][0] - mm[k][0], uy = mm[j][1] - mm[k][1];
      const double vx = b.cx - a.cx, vy = b.cy - a.cy;
      // Blocks per mm, from the two centres and from the patches' size.
      const double scale = std::sqrt((vx * vx + vy * vy) / (ux * ux + uy * uy));
      const double r = side / corner_side_mm / scale;
      if (r < 0.75 || r > 1.33) continue;
      const double turn = std::atan2(vy, vx) - std::atan2(uy, ux);
      const Affine T = similarity_on(ci, mm[k][0], mm[k][1], a, scale, turn);
      if (cut_under(m, paper, ci, mm, T, (1 << k) | (1 << j), side)) return true;
    }
  return false;
}

// One corner patch a of a target whose other three lie beyond the image
// edge. A square's moments tell no turn, so every skew the search admits is
// tried, by the degree, under each quarter turn, with corner k of the
// target on a at the scale the patch's size gives.
bool cut_at_one(const TargetModel& m, const std::vector<MmPoint>& paper, const CoarseImage& ci,
                const double mm[4][2], double corner_side_mm, const Blob& a) {
  const double side = std::sqrt((double)a.n);
  for (int k = 0; k < 4; ++k)
    for (int quarter = 0; quarter < 4; ++quarter)
      for (int deg = -kMaxSkewDeg; deg <= kMaxSkewDeg; ++deg) {
        const double turn = (90.0 * quarter + deg) * kPi / 180;
        const Affine T = similarity_on(ci, mm[k][0], mm[k][1], a, side / corner_side_mm, turn);
        if (cut_under(m, paper, ci, mm, T, 1 << k, side)) return true;
      }
  return false;
}

struct Search {
  bool found = false;
  bool cut = false;       // one to three corner patches of a target that leaves the image
  bool mirrored = false;  // the target agrees only as its mirror image
  bool two = false;       // a second target, apart from the best one, agrees as well
  bool misfit = false;    // four corner patches frame a printed target that disagrees
  double agreement = -2;
  Affine T;  // target mm to scan pixels
};

// Every four similar blocks on the corners of a parallelogram whose size
// fits the corner patches, under each of the four turns.
Search find_sine_target(const TargetModel& m, const CoarseImage& ci) {
  Search best;
  std::vector<Blob> blobs;
  for (const Blob& b : dark_blobs(ci, kDarkThreshold))
    if (filled_block(b)) blobs.push_back(b);
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.n > b.n; });
  // The corner patches are among the largest filled dark blocks; a scan
  // full of alike ones (a checkerboard) would otherwise cost the cube of
  // their number in triples.
  if (blobs.size() > kMaxBlobs) blobs.resize(kMaxBlobs);
  double mm[4][2];
  double corner_area = 0;
  for (int k = 0; k < 4; ++k) {
    const ModelPatch& p = m.patches[m.corner[k]];
    mm[k][0] = centre_x(p);
    mm[k][1] = centre_y(p);
    corner_area += p.w * p.h / 4;
  }
  const double span_mm = std::sqrt(std::hypot(mm[1][0] - mm[0][0], mm[1][1] - mm[0][1]) *
                                   std::hypot(mm[3][0] - mm[0][0], mm[3][1] - mm[0][1]));
  if (!(span_mm > 0) || !(corner_area > 0)) return best;
  const double size_ratio = std::sqrt(corner_area) / span_mm;
  const std::vector<MmPoint> paper = paper_places(m);
  std::vector<Affine> accepted;  // every hypothesis that counts as the target
  // Hypotheses of a cut target tried: a scan full of alike dark squares
  // (a checkerboard) offers millions; the few corner patches of a real cut
  // target come among the first.
  long cut_tries = 0;
  const size_t n = blobs.size();
  std::vector<size_t> by_column(n);
  for (size_t i = 0; i < n; ++i) by_column[i] = i;
  std::sort(by_column.begin(), by_column.end(),
            [&](size_t p, size_t q) { return blobs[p].cx < blobs[q].cx; });
  std::vector<std::vector<size_t>> seen_sets;
  for (size_t b = 0; b < n; ++b)
    for (size_t a = 0; a < n; ++a) {
      if (a == b || blobs[a].n > 1.5 * blobs[b].n || blobs[b].n > 1.5 * blobs[a].n) continue;
      for (size_t c = a + 1; c < n; ++c) {
        if (c == b || blobs[c].n > 1.5 * blobs[b].n || blobs[b].n > 1.5 * blobs[c].n) continue;
        const double dx = blobs[a].cx + blobs[c].cx - blobs[b].cx,
                     dy = blobs[a].cy + blobs[c].cy - blobs[b].cy;
        const double side = std::sqrt((double)blobs[b].n);
        // The fourth blob, looked up among those whose column is near.
        const double reach = 0.2 * side + 1.5;
        size_t e = n;
        for (auto it = std::lower_bound(by_column.begin(), by_column.end(), dx - reach,
                                        [&](size_t i, double v) { return blobs[i].cx < v; });
             it != by_column.end() && blobs[*it].cx <= dx + reach && e == n; ++it)
          if (*it != a && *it != b && *it != c &&
              std::hypot(blobs[*it].cx - dx, blobs[*it].cy - dy) < reach)
            e = *it;
        const double span = std::sqrt(std::hypot(blobs[a].cx - blobs[b].cx, blobs[a].cy - blobs[b].cy) *
                                      std::hypot(blobs[c].cx - blobs[b].cx, blobs[c].cy - blobs[b].cy));
        const double mean_n = e == n ? (blobs[a].n + blobs[b].n + blobs[c].n) / 3.0
                                     : (blobs[a].n + blobs[b].n + blobs[c].n + blobs[e].n) / 4.0;
        const double r = std::sqrt(mean_n) / span / size_ratio;
        if (r < 0.75 || r > 1.33) continue;
        if (e == n) {
          if (!best.cut && cut_tries++ < kMaxCutTries)
            best.cut = cut_target(m, paper, ci, mm, blobs[a], blobs[b], blobs[c]);
          continue;
        }
        std::vector<size_t> set = {a, b, c, e};
        std::sort(set.begin(), set.end());
        if (std::find(seen_sets.begin(), seen_sets.end(), set) != seen_sets.end()) continue;
        seen_sets.push_back(set);
        // The four centres clockwise on the screen (rows grow downward).
        double mx = 0, my = 0;
        for (size_t i : set) mx += blobs[i].cx / 4, my += blobs[i].cy / 4;
        std::sort(set.begin(), set.end(), [&](size_t p, size_t q) {
          return std::atan2(blobs[p].cy - my, blobs[p].cx - mx) <
                 std::atan2(blobs[q].cy - my, blobs[q].cx - mx);
        });
        // The target's corners clockwise, or anticlockwise for its mirror
        // image (a scan taken from the back, or flipped or transposed).
        for (int mirror = 0; mirror < 2; ++mirror)
          for (int turn = 0; turn < 4; ++turn) {
            double px[4][2];
            for (int k = 0; k < 4; ++k) {
              const Blob& q = blobs[set[mirror ? (turn - k + 4) % 4 : (k + turn) % 4]];
              px[k][0] = ci.to_scan(q.cx);
              px[k][1] = ci.to_scan(q.cy);
            }
            Affine T;
            if (!fit_affine(mm, px, 4, &T)) continue;
            if (!plausible_resolution(T)) continue;
            if (mirror && (best.mirrored || best.agreement >= kMinAgreement)) continue;
            if (mirror) {
              // The paper places alone agree with any printed target: the
              // patches must agree on their own too.
              best.mirrored = best.mirrored ||
                              (density_agreement(m, ci, T, false, &paper) >= kMinAgreement &&
                               density_agreement(m, ci, T) >= kMinAgreement);
              continue;
            }
            const double agreement = density_agreement(m, ci, T);
            if (agreement >= kMinAgreement) accepted.push_back(T);
            if (agreement > best.agreement) {
              best.agreement = agreement;
              best.T = T;
            }
          }
      }
    }
  best.found = best.agreement >= kMinAgreement;
  best.misfit = !best.found && best.agreement > -2 && printed_target_at(m, ci, best.T, paper);
  for (const Affine& T : accepted) best.two = best.two || apart(m, best.T, T);
  // Fewer than three corner patches inside: any two of them may tell a cut,
  // or a single one.
  for (size_t a = 0; a < n && !best.found && !best.mirrored && !best.cut; ++a)
    for (size_t b = a + 1; b < n && !best.cut; ++b)
      if (blobs[a].n <= 1.5 * blobs[b].n && blobs[b].n <= 1.5 * blobs[a].n &&
          cut_tries++ < 2 * kMaxCutTries)
        best.cut = cut_at_two(m, paper, ci, mm, std::sqrt(corner_area), blobs[a], blobs[b]);
  for (size_t a = 0; a < n && !best.found && !best.mirrored && !best.cut; ++a)
    best.cut = cut_at_one(m, paper, ci, mm, std::sqrt(corner_area), blobs[a]);
  return best;
}

struct FittedCorners {
  Point inner[4];  // per corner patch, UL, UR, LR, LL of the target
  double residual = 0;
};

// The two inner edges of every corner patch, fitted under T.
bool fit_inner_corners(const TargetModel& m, const GrayView& view, const Affine& T,
                       FittedCorners* out) {
  double ss = 0;
  int count = 0;
  for (int k = 0; k < 4; ++k) {
    const size_t idx = (size_t)m.corner[k];
    const ModelPatch& p = m.patches[idx];
    const bool right = k == 0 || k == 3, below = k == 0 || k == 1;  // inner edges of patch k
    const double ix = p.x + (right ? p.w : 0), iy = p.y + (below ? p.h : 0);
    EdgeRun v{ix, p.y + 0.15 * p.h, ix, p.y + 0.85 * p.h, right ? -1.0 : 1.0, 0, p.w, 0};
    v.paper_depth = paper_beside(m, idx, true, ix, p.y, p.y + p.h, right ? 1 : -1, 4.0);
    EdgeRun h{p.x + 0.15 * p.w, iy, p.x + 0.85 * p.w, iy, 0, below ? -1.0 : 1.0, p.h, 0};
    h.paper_depth = paper_beside(m, idx, false, iy, p.x, p.x + p.w, below ? 1 : -1, 4.0);
    v.line_levels = h.line_levels = true;
    EdgeLine lines[2];
    const EdgeRun* runs[2] = {&v, &h};
    for (int e = 0; e < 2; ++e) {
      std::vector<EdgePoint> pts;
      edge_points(view, T, *runs[e], &pts);
      double c0, r0, c1, r1;
      T.apply(runs[e]->x0, runs[e]->y0, &c0, &r0);
      T.apply(runs[e]->x1, runs[e]->y1, &c1, &r1);
      if (!fit_edge_line(pts, std::fabs(r1 - r0) >= std::fabs(c1 - c0), &lines[e])) return false;
      ss += lines[e].rms * lines[e].rms * lines[e].n;
      count += lines[e].n;
    }
    if (!intersect_lines(lines[0], lines[1], &out->inner[k].col, &out->inner[k].row)) return false;
  }
  out->residual = count ? std::sqrt(ss / count) : 0;
  return true;
}

// The map through the fitted inner corners.
bool map_through(const TargetModel& m, const FittedCorners& f, Affine* T) {
  double mm[4][2], px[4][2];
  for (int k = 0; k < 4; ++k) {
    const ModelPatch& p = m.patches[m.corner[k]];
    mm[k][0] = p.x + (k == 0 || k == 3 ? p.w : 0);
    mm[k][1] = p.y + (k == 0 || k == 1 ? p.h : 0);
    px[k][0] = f.inner[k].col;
    px[k][1] = f.inner[k].row;
  }
  return fit_affine(mm, px, 4, T);
}

// Fills the scan-placed corners, the direction and the figures of the map.
void describe(const Point pts[4], const Affine& T, TargetLocation* out) {
  int ul = 0, ur = 0, ll = 0, lr = 0;
  for (int k = 1; k < 4; ++k) {
    if (pts[k].col + pts[k].row < pts[ul].col + pts[ul].row) ul = k;
    if (pts[k].col + pts[k].row > pts[lr].col + pts[lr].row) lr = k;
    if (pts[k].row - pts[k].col < pts[ur].row - pts[ur].col) ur = k;
    if (pts[k].row - pts[k].col > pts[ll].row - pts[ll].col) ll = k;
  }
  const Point* from[4] = {&pts[ul], &pts[ur], &pts[ll], &pts[lr]};
  double* to[4] = {out->ul, out->ur, out->ll, out->lr};
  for (int i = 0; i < 4; ++i) to[i][0] = from[i]->col, to[i][1] = from[i]->row;
  out->direction = std::fabs(T.a[1]) >= std::fabs(T.a[4]) ? 'H' : 'V';
  // T = D R: the scanner's own resolutions along its columns and rows (D)
  // times a turn (R). Unequal resolutions shear the turn in pixels, so the
  // turn is read in the scanner's physical frame.
  const double px = std::hypot(T.a[1], T.a[2]), py = std::hypot(T.a[4], T.a[5]);
  out->ppi_h = (out->direction == 'H' ? px : py) * kMmPerInch;
  out->ppi_v = (out->direction == 'H' ? py : px) * kMmPerInch;
  const double angle = std::atan2(T.a[4] / py, T.a[1] / px) * 180 / kPi;
  out->skew_deg = angle - 90 * std::round(angle / 90);
}

// The turn of a bar target as the measurement's rotation argument: 0, 9, 1
// or -9 for a target turned 0, 90, 180 or 270 degrees clockwise.
int rotation_argument(const Affine& T) {
  if (std::fabs(T.a[1]) >= std::fabs(T.a[4])) return T.a[1] > 0 ? 0 : 1;
  return T.a[4] > 0 ? 9 : -9;
}

bool locate_bar_target(const TargetModel& m, const StoredImage& img, const CoarseImage& ci,
                       const std::string& image, const std::string& datafile, TargetLocation* out,
                       std::string* error) {
  BarFit fit;
  Miss why;
  std::string detail;
  if (!locate_bars(m, img, ci, &fit, &why, &detail)) {
    *error = refusal_line(why, true, image, datafile, detail);
    return false;
  }
  const double mm[4][2] = {{0, 0}, {m.width, 0}, {m.width, m.height}, {0, m.height}};
  Point corners[4];
  for (int k = 0; k < 4; ++k) fit.T.apply(mm[k][0], mm[k][1], &corners[k].col, &corners[k].row);
  describe(corners, fit.T, out);
  out->rotation = rotation_argument(fit.T);
  out->residual_px = fit.residual;
  return true;
}

// Locates the target of model in the image read from the file `image`.
bool locate_in_image(const TargetModel& model, const StoredImage& img, const std::string& image,
                     const std::string& datafile, TargetLocation* out, std::string* error) {
  // Bars of the lowest frequency need a finer reduction than corner patches.
  const CoarseImage ci = reduce_image(img, model.bar ? 2000 : 1000);
  *out = TargetLocation();
  out->bar = model.bar;
  out->inverted = ci.flipped;
  if (model.bar) return locate_bar_target(model, img, ci, image, datafile, out, error);
  const Search s = find_sine_target(model, ci);
  const std::vector<MmPoint> paper = paper_places(model);
  if (s.misfit && !s.mirrored) {
    const std::string finding = layout_finding(model, ci, s.T, paper);
    *error = target_mismatch_line(
        image, datafile,
        finding.empty() ? "its density patches do not follow the densities it states" : finding);
    return false;
  }
  // A mirrored target is named before a cut one: the cut's hypotheses
  // would take its mirror image's corner patches for a target's edge.
  const Miss why = s.found      ? (s.two ? Miss::two : Miss::scale)
                   : s.mirrored ? Miss::mirrored
                   : s.cut      ? Miss::cut
                                : Miss::no_target;
  const std::string scale = s.found ? scale_misfit(s.T, img) : "";
  if (!s.found || s.two || !scale.empty()) {
    *error = refusal_line(why, false, image, datafile, scale);
    return false;
  }
  Affine T = s.T;
  GrayView view;
  if (!linearised_view(img, density_points(model, img, T, ci.flipped), &view))
    view = plain_view(img, ci.flipped);
  FittedCorners f;
  // The first pass starts from the blob centres; the second from the map
  // through the first pass's corners.
  for (int pass = 0; pass < 2; ++pass) {
    if (!fit_inner_corners(model, view, T, &f) || !map_through(model, f, &T)) {
      *error = refusal_line(Miss::unfitted, false, image, datafile);
      return false;
    }
  }
  const std::string finding = layout_finding(model, ci, T, paper);
  if (!finding.empty()) {
    *error = target_mismatch_line(image, datafile, finding);
    return false;
  }
  describe(f.inner, T, out);
  out->rotation = 0;
  out->residual_px = f.residual;
  return true;
}

}  // namespace

bool locate_target(const std::string& image, const std::string& datafile, const RawGeometry* raw,
                   TargetLocation* out, std::string* error) {
  TargetModel model;
  if (!read_target_model(datafile, &model, error)) return false;
  StoredImage img;
  if (!read_stored_image(image, raw, &img, error)) return false;
  const bool found = locate_in_image(model, img, image, datafile, out, error);
  // A file cut short while it was read gave zeros for its lost bytes.
  std::string cut;
  if (img.whole(&cut)) return found;
  *error = image + ": " + cut;
  return false;
}

std::vector<std::string> location_arguments(const TargetLocation& t) {
  std::vector<std::string> words;
  for (const double* p : {t.ul, t.ur, t.ll})
    for (int i = 0; i < 2; ++i) {
      char buf[40];
      snprintf(buf, sizeof buf, "%.3f", p[i]);
      words.push_back(buf);
    }
  words.push_back(std::string(1, t.direction));
  if (t.bar) words.push_back(std::to_string(t.rotation));
  return words;
}

std::string location_option_letters(const TargetLocation& t) { return t.inverted ? "f" : ""; }
