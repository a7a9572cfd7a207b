/*
 * Derives problem lines from a finished report without changing it. companion_problems gives the
 * lossy note, then a single line with the frequencies of the patches that modulation_gone picks
 * out. stated_modulation_problems hands the sine table to modulation_problems and returns its
 * lines.
 */
#include "report/companion_problems.h"

#include <cstdio>

#include "device_mtf/device_mtf.h"
#include "report/report_verdict.h"
#include "sine/stated_modulation.h"

// Without an estimate, only the exact no_sinusoid reason counts. A negative device_se skips the
// error test. With an error of 0.02, an estimate of 0.03 is gone, while 0.05 is gone only if the
// peak exceeds 0.1.
bool modulation_gone(const PatchResult& p) {
  if (p.beyond_nyquist) return false;
  if (!p.has_device) return p.device_note == device_fit_reason(DeviceFit::no_sinusoid);
  return (p.device_se >= 0 && p.device <= 2 * p.device_se) || p.device < 0.5 * p.peak;
}

std::vector<std::string> companion_problems(const Report& r) {
  std::vector<std::string> lines;
  const std::string lossy = lossy_note(r);
  if (!lossy.empty()) lines.push_back(r.image_file + ": " + lossy);
  std::string gone;
  for (const PatchResult& p : r.patches) {
    if (!modulation_gone(p)) continue;
    char f[32];
    snprintf(f, sizeof f, "%.3f", p.image_frequency);
    gone += (gone.empty() ? "" : ", ") + std::string(f);
  }
  if (!gone.empty())
    lines.push_back("No modulation left at " + gone +
                    " cy/mm (the device fit finds no sinusoid there, or the peak reads mostly "
                    "noise): the aliasing mark cannot be judged there, and a * at those patches "
                    "is no sign of upscaling or decimation");
  return lines;
}

std::vector<std::string> stated_modulation_problems(const Report& r) {
  if (r.bar_target) return {};
  std::vector<StatedSine> sines;
  for (const PatchResult& p : r.patches)
    sines.push_back({p.target_frequency, p.modulation, p.peak, !p.beyond_nyquist});
  return modulation_problems(sines);
}
