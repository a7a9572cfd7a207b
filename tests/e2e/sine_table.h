// Reading the sine table (MTF or CTF per target frequency) and the
// generator's measuring command back from a run's output.
#pragma once

#include <string>
#include <vector>

#include "tools/generated_target.h"

struct SineRow {
  double frequency = 0;
  double peak = 0;      // peak MTF (CTF); 0 when sampled beyond Nyquist
  char mark = ' ';      // aliasing mark
  bool beyond = false;  // "Sampled Beyond Nyquist Frequency"
};

// The data lines of the sine table in `out`, in table order.
std::vector<SineRow> sine_table(const std::string& out);

// The arguments of the mtf command the generator printed for its target.
std::vector<std::string> measure_args(const Generated& g);
