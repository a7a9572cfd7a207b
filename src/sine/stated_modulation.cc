#include "sine/stated_modulation.h"

#include <cstdarg>
#include <cstdio>

// Printed sine targets carry modulations of about 0.2 to 0.8; below this
// the scan's modulation would drown in the print's own noise.
static const double kLowestModulation = 0.05;
// At the target's lowest frequency a scanner's transfer is close to 1, and
// even a camera's sharpening, which lifts the middle frequencies most,
// leaves it below this.
static const double kHighestLowPeak = 1.2;

__attribute__((format(printf, 1, 2))) static std::string format(const char* f, ...) {
  char text[80];
  va_list args;
  va_start(args, f);
  vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

std::vector<std::string> modulation_problems(const std::vector<StatedSine>& patches) {
  std::vector<std::string> lines;
  const StatedSine* lowest = nullptr;
  const StatedSine* first_low = nullptr;
  int low_count = 0;
  for (const StatedSine& p : patches) {
    if (!p.measured) continue;
    if (!lowest || p.frequency < lowest->frequency) lowest = &p;
    if (!(p.modulation >= kLowestModulation)) {
      if (!first_low) first_low = &p;
      low_count++;
    }
  }
  const std::string check = "; check the data file's modulations";
  if (first_low) {
    std::string line = "the data file's modulation " +
                       format("%g at %g cy/mm", first_low->modulation, first_low->frequency);
    const int others = low_count - 1;
    if (others > 0)
      line +=
          " (and at " + std::to_string(others) + (others == 1 ? " more patch)" : " more patches)");
    lines.push_back(line + " is implausible: below " + format("%g", kLowestModulation) + check);
  }
  if (lowest && lowest->modulation >= kLowestModulation && lowest->peak > kHighestLowPeak)
    lines.push_back("the data file's modulation " +
                    format("%g at %g cy/mm", lowest->modulation, lowest->frequency) +
                    " is implausible: it gives the lowest frequency a peak MTF of " +
                    format("%.3f, above %g", lowest->peak, kHighestLowPeak) + check);
  return lines;
}
