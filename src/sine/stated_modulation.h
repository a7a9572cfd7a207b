// Whether the modulations a data file states for its sine patches can be
// the target's. The peak MTF is the scan's modulation over the stated one,
// so a modulation typed too low lifts every peak by the same factor, and
// no stage notices: the table looks like a sharp device's.
#pragma once

#include <string>
#include <vector>

// One sine patch as the report gives it.
struct StatedSine {
  double frequency;   // target frequency, cycles/mm
  double modulation;  // the data file's modulation
  double peak;        // the peak MTF measured with it
  bool measured;      // false beyond the Nyquist frequency (no peak)
};

// Problem lines naming the data file's modulation where it is implausible:
// below 0.05 on any measured patch, or one that gives the lowest measured
// frequency a peak MTF above 1.2. Patches in table order; no line for a
// plausible file.
std::vector<std::string> modulation_problems(const std::vector<StatedSine>& patches);
