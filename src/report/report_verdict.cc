// The patches outside the limits are the ones the report names in its
// problem lines (the parser marks them); the other specification problems
// are recognised by the fixed openings of their lines.
#include "report/report_verdict.h"

#include <cstdio>
#include <cstring>

#include "base/units.h"
#include "sine/clipping.h"
#include "sine/sine_report.h"

static bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

// The reason a scan with clipped patches is not checked: "the patch at 5
// cy/mm is clipped, so its peak reads low" or "the patches at 5 and 6.3
// cy/mm are clipped, so their peaks read low".
static std::string clipping_reason(const std::vector<double>& frequencies) {
  std::string list;
  for (size_t i = 0; i < frequencies.size(); i++) {
    char f[32];
    snprintf(f, sizeof f, "%g", frequencies[i]);
    list += (i == 0 ? "" : i + 1 == frequencies.size() ? " and " : ", ") + std::string(f);
  }
  return frequencies.size() == 1 ? "the patch at " + list + " cy/mm is clipped, so its peak reads low"
                                 : "the patches at " + list + " cy/mm are clipped, so their peaks read low";
}

const char kClippingUnknown[] =
    "the report does not hold the patches' clipped pixels, so a peak read low by clipping cannot "
    "be ruled out (mtf-measure counts them)";

Verdict verdict_of(const Report& r) {
  Verdict v;
  std::vector<double> clipped;  // target frequencies of the measured patches clipped
  int standing = 0;             // patches outside the limits that are not clipped
  bool unknown = false;         // a measured patch's clipping is not known
  for (const PatchResult& p : r.patches) {
    if (p.beyond_nyquist) continue;
    v.measured++;
    const bool clip = p.clipped_fraction >= 0 && is_clipped(p.clipped_fraction);
    unknown |= p.clipped_fraction < 0;
    if (clip) clipped.push_back(p.target_frequency);
    if (p.out_of_spec) v.failing++, standing += !clip;
  }
  if (r.spec.empty()) return v;
  for (const std::string& line : r.problems) {
    if (starts_with(line, "Resolution outside the ") || starts_with(line, "V & H Scales Differ") ||
        starts_with(line, "The lin reg error for Density Patch "))
      v.others.push_back(line);
    if (starts_with(line, "More problems were found")) v.list_cut = true;
  }
  if (!limits_apply(r.printer, r.skew_signed * kPi / 180)) {
    v.state = Verdict::kNotChecked;
    v.reason = r.printer ? "the limits are not applied to a printer assessment"
                         : "the limits are not applied above 3 degrees of skew";
    if (!v.others.empty()) v.state = Verdict::kFail;
    return v;
  }
  // A clipped peak reads low: a failure that only clipped patches show may
  // be the clipping's, so it stands only on patches that are not clipped
  // (or whose clipping is unknown: a fail certifies nothing either way).
  if (standing > 0 || !v.others.empty()) {
    v.state = Verdict::kFail;
    return v;
  }
  std::vector<std::string> why;
  if (!clipped.empty()) why.push_back(clipping_reason(clipped));
  else if (unknown) why.push_back(kClippingUnknown);
  if (!r.lossy_compression.empty()) why.push_back(lossy_note(r));
  v.state = why.empty() ? Verdict::kPass : Verdict::kNotChecked;
  for (const std::string& w : why) v.reason += (v.reason.empty() ? "" : "; ") + w;
  return v;
}

std::string lossy_note(const Report& r) {
  if (r.lossy_compression.empty()) return "";
  return "lossy " + r.lossy_compression +
         " compression alters the measured MTF: the result is not a certification measurement";
}

const char kErrorVerdict[] = "error";

const char* verdict_word(Verdict::State state) {
  switch (state) {
    case Verdict::kNoCheck: return "none";
    case Verdict::kNotChecked: return "not_checked";
    case Verdict::kPass: return "pass";
    case Verdict::kFail: return "fail";
  }
  return kErrorVerdict;
}

Crossing crossing(const std::vector<std::pair<double, double>>& points, double level) {
  Crossing c;
  for (size_t i = 0; i < points.size(); i++) {
    const double f = points[i].first, v = points[i].second;
    if (v > level) continue;
    if (i == 0) {
      c.state = v == level ? Crossing::kAt : Crossing::kBelowFirst;
      c.frequency = f;
    } else {
      const double f0 = points[i - 1].first, v0 = points[i - 1].second;
      c.state = Crossing::kAt;
      c.frequency = f0 + (v0 - level) / (v0 - v) * (f - f0);
    }
    return c;
  }
  return c;
}

Crossing crossing(const Report& r, double level) {
  std::vector<std::pair<double, double>> points;
  for (const PatchResult& p : r.patches)
    if (!p.beyond_nyquist) points.push_back({p.image_frequency, p.peak});
  return crossing(points, level);
}

KeyFigures key_figures(const Report& r) {
  KeyFigures k;
  k.mtf50 = crossing(r, 0.5);
  k.mtf10 = crossing(r, 0.1);
  const double nyquist = r.nyquist_frequency();
  for (const PatchResult& p : r.patches) {
    if (p.beyond_nyquist || (nyquist > 0 && p.image_frequency >= nyquist)) continue;
    if (!k.has_top || p.image_frequency > k.top_frequency) {
      k.has_top = true;
      k.top_frequency = p.image_frequency;
      k.top_value = p.peak;
    }
  }
  // Half a cycle per pixel at the Nyquist frequency: the corners' map from
  // target millimetres to pixels, with no lens figure but a camera's scale.
  if (nyquist > 0) k.cycles_per_pixel = 0.5 / nyquist;
  k.line_widths_per_height = 2 * k.cycles_per_pixel * r.image_rows;
  return k;
}
