/*
 * Reads values back out of text and generator data. One function looks for a table heading in a
 * run's output and parses the lines below it until one no longer fits; the other takes the words
 * after a program name. Neither reports an error: a missing heading or command gives an empty
 * vector, so callers should check the size before indexing.
 */
#include "e2e/sine_table.h"

#include <cstdio>
#include <cstring>
#include <sstream>

std::vector<SineRow> sine_table(const std::string& out) {
  std::vector<SineRow> rows;
  const size_t head = out.find("Tgt Freq.");
  if (head == std::string::npos) return rows;
  std::istringstream in(out.substr(head));
  std::string line;
  std::getline(in, line);  // the two header lines
  std::getline(in, line);
  while (std::getline(in, line)) {
    SineRow r;
    double effective = 0, modulation = 0;
    if (line.find("Sampled Beyond Nyquist Frequency") != std::string::npos &&
        sscanf(line.c_str(), "%lf", &r.frequency) == 1) {
      r.beyond = true;
    } else if (sscanf(line.c_str(), "%6lf%12lf%13lf%15lf", &r.frequency, &effective, &modulation,
                      &r.peak) == 4 &&
               line.size() > 46) {
      // The widths add up to 6 + 12 + 13 + 15 = 46, and the size test above keeps index 46 inside
      // the line.
      r.mark = line[46];  // right after the peak value's 46 columns
    } else {
      break;
    }
    rows.push_back(r);
  }
  return rows;
}

std::vector<std::string> measure_args(const Generated& g) {
  std::vector<std::string> args;
  auto it = g.truth.item.find("command");
  if (it == g.truth.item.end()) return args;
  bool after_program = false;
  for (const std::string& word : it->second) {
    if (after_program) args.push_back(word);
    // Tested after the push, so the program's own name is left out.
    if (word == "mtf") after_program = true;
  }
  return args;
}
