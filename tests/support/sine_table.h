// The sine (or bar) table read back from mtf's standard output or report
// file by its print columns, independently of the report converter's
// parser, so that tests of the converter can check it against this.
#pragma once

#include <string>
#include <vector>

struct SineRow {
  double frequency = 0;        // target frequency, cycles/mm
  bool beyond = false;         // "Sampled Beyond Nyquist Frequency": no values follow
  double image_frequency = 0;  // effective or image frequency, cycles/mm
  double modulation = 0;       // target modulation
  double peak = 0;             // peak MTF (CTF)
  char mark = ' ';             // aliasing mark printed after the peak
  bool has_average = false;    // the row carries average and standard deviation
  double average = 0;          // average MTF (CTF)
  double std_dev = 0;          // standard deviation of the modulation samples
};

// The data lines of the first table headed "Tgt Freq." in `text`, in table
// order; the table ends at the first line that is not one of its rows.
std::vector<SineRow> sine_table(const std::string& text);
