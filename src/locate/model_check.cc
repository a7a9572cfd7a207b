#include "locate/model_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "target/corner_plausibility.h"

static const double kStatedApart = 0.01;  // a file's own resolutions differ by more
static const double kFromStated = 0.10;   // largest difference from each of them

// Resolutions a file states apart: each axis is judged on its own.
static std::string unequal_finding(double h, double v, double stored_h, double stored_v) {
  if (std::fabs(h - stored_h) <= kFromStated * stored_h &&
      std::fabs(v - stored_v) <= kFromStated * stored_v)
    return "";
  char text[120];
  snprintf(text, sizeof text, "%.0f x %.0f ppi, more than 10 %% off the file's %.0f x %.0f ppi", h,
           v, stored_h, stored_v);
  return text;
}

std::string located_target_mismatch(const TargetLocation& t, double stored_x, double stored_y,
                                    bool scanned, const std::string& image,
                                    const std::string& datafile) {
  // The target's width lies along the scan's rows unless it runs across them.
  const bool across = t.direction == 'V';
  const double h = across ? t.ppi_v : t.ppi_h, v = across ? t.ppi_h : t.ppi_v;
  const bool stated = stored_x > 0 && stored_y > 0;
  const bool stated_apart =
      stated && std::max(stored_x, stored_y) > (1 + kStatedApart) * std::min(stored_x, stored_y);
  std::string finding;
  if (stated_apart)
    finding = unequal_finding(h, v, stored_x, stored_y);
  else if (stated || scanned)
    finding = corner_geometry_finding(h, v, scanned ? stored_x : 0, scanned ? stored_y : 0);
  return finding.empty() ? "" : target_mismatch_line(image, datafile, "it gives " + finding);
}

std::string target_mismatch_line(const std::string& image, const std::string& datafile,
                                 const std::string& finding) {
  return "the target in " + image + " does not match " + datafile + " (" + finding +
         "): is it the right data file?";
}

namespace {

// A printed patch is uniform: more than this spread of gray (the paper
// being 1) across its inner part is a patch's edge or a wave.
const double kPatchyRange = 0.2;
// Densities this far apart are told apart in any scan; their grays may
// invert by this share of the patches' gray span (noise, uneven light).
const double kDistinctDensity = 0.15;
const double kOrderSlack = 0.05;
// A sine patch is taken for bare paper when its mean lies within the first
// share of the gray span of the paper and its spread within the second.
const double kPaperMean = 0.03, kPaperSpread = 0.06;

struct Seen {
  bool inside = true;
  double mean = 0, lo = HUGE_VAL, hi = -HUGE_VAL;
};

// The coarse image over 5 x 5 points of the middle 60 % of a patch.
Seen seen_in(const ModelPatch& p, const CoarseImage& ci, const Affine& T) {
  Seen s;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      double col, row;
      T.apply(p.x + p.w * (0.2 + 0.15 * i), p.y + p.h * (0.2 + 0.15 * j), &col, &row);
      const double c = ci.from_scan(col), r = ci.from_scan(row);
      s.inside = s.inside && ci.contains(c, r);
      const double v = ci.at(c, r);
      s.mean += v / 25;
      s.lo = std::min(s.lo, v), s.hi = std::max(s.hi, v);
    }
  return s;
}

// The mean of the coarse image at the paper places inside it; -1 for none.
double paper_light(const CoarseImage& ci, const Affine& T, const std::vector<MmPoint>& paper,
                   std::vector<double>* each = nullptr) {
  double sum = 0;
  int n = 0;
  for (const MmPoint& q : paper) {
    double col, row;
    T.apply(q.first, q.second, &col, &row);
    const double c = ci.from_scan(col), r = ci.from_scan(row);
    if (!ci.contains(c, r)) continue;
    const double v = ci.at(c, r);
    if (each) each->push_back(v);
    sum += v, ++n;
  }
  return n ? sum / n : -1;
}

bool uniform_kind(const ModelPatch& p) { return (p.kind == 'c' || p.kind == 'd') && p.w > 0 && p.h > 0; }

}  // namespace

bool printed_target_at(const TargetModel& m, const CoarseImage& ci, const Affine& T,
                       const std::vector<MmPoint>& paper) {
  std::vector<double> means;
  size_t patchy = 0;
  for (const ModelPatch& p : m.patches) {
    if (!uniform_kind(p)) continue;
    const Seen s = seen_in(p, ci, T);
    if (!s.inside) return false;
    means.push_back(s.mean);
    patchy += s.hi - s.lo > kPatchyRange;
  }
  if (means.size() < 3 || 4 * patchy > means.size()) return false;
  std::vector<double> light;
  paper_light(ci, T, paper, &light);
  if (light.empty()) return false;
  std::nth_element(means.begin(), means.begin() + (long)means.size() / 2, means.end());
  const double median = means[means.size() / 2];
  size_t lighter = 0;
  for (double v : light) lighter += v > median;
  return 10 * lighter >= 9 * light.size();
}

std::string layout_finding(const TargetModel& m, const CoarseImage& ci, const Affine& T,
                           const std::vector<MmPoint>& paper) {
  std::vector<std::pair<double, double>> seen;  // density, mean gray
  double darkest = HUGE_VAL, lightest = -HUGE_VAL;
  for (const ModelPatch& p : m.patches) {
    if (p.kind != 'd' || p.w <= 0 || p.h <= 0) continue;
    const Seen s = seen_in(p, ci, T);
    if (!s.inside) continue;
    seen.push_back({p.density, s.mean});
    darkest = std::min(darkest, s.mean), lightest = std::max(lightest, s.mean);
  }
  const double span = lightest - darkest;
  if (seen.size() < 3 || !(span > 0)) return "";
  // A patch out of order is lighter than one stated clearly lighter, or
  // darker than one stated clearly darker.
  int out_of_order = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    bool out = false;
    for (size_t j = 0; j < seen.size() && !out; ++j)
      out = seen[j].first >= seen[i].first + kDistinctDensity
                ? seen[j].second > seen[i].second + kOrderSlack * span
                : seen[i].first >= seen[j].first + kDistinctDensity &&
                      seen[i].second > seen[j].second + kOrderSlack * span;
    out_of_order += out;
  }
  char text[160];
  if (out_of_order > 0) {
    snprintf(text, sizeof text,
             "its density patches do not follow the densities it states: %d of %zu out of order",
             out_of_order, seen.size());
    return text;
  }
  const double light = paper_light(ci, T, paper);
  const double gray_span = light - darkest;
  if (light < 0 || !(gray_span > 0)) return "";
  for (const ModelPatch& p : m.patches) {
    if (p.kind != 's' || p.w <= 0 || p.h <= 0) continue;
    const Seen s = seen_in(p, ci, T);
    if (s.inside && s.mean > light - kPaperMean * gray_span && s.hi - s.lo < kPaperSpread * gray_span) {
      snprintf(text, sizeof text, "it has no sine patch at %g cy/mm, where the data file states one",
               p.frequency);
      return text;
    }
  }
  return "";
}
