// Runs mtf's own run loop, with its command line and standard input, and
// after the stages of each image writes the device-MTF fit of every sine
// patch to device_fit.txt: one line per patch with the target frequency,
// the device MTF and its standard error ("-" and the reason where the fit
// cannot serve), and a last line with the fit's own time, measured by
// running it again on the same run state (median of 5).
//
// Usage: device_fit [mtf's options and arguments]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/mtfexit.h"
#include "base/run_state.h"
#include "device_mtf/device_mtf.h"
#include "driver/run_loop.h"

namespace {

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void write_device_fit(void*) {
  FILE* out = fopen("device_fit.txt", "w");
  if (!out) return;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind != 0) continue;
    if (p.device_fit == DeviceFit::done)
      fprintf(out, "%.4f %.9f %.9f\n", p.frequency, p.device_mtf, p.device_mtf_se);
    else
      fprintf(out, "%.4f - - %s\n", p.frequency, device_fit_reason(p.device_fit));
  }
  std::vector<double> ms;
  for (int k = 0; k < 5; k++) {
    const double start = now_ms();
    compute_device_mtf();
    ms.push_back(now_ms() - start);
  }
  std::sort(ms.begin(), ms.end());
  fprintf(out, "fit_ms %.3f\n", ms[2]);
  fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  set_after_stages_hook(write_device_fit, nullptr);
  try {
    run_program(argc, argv);
  } catch (const ProgramEnd& end) {
    return end.status();
  }
}
