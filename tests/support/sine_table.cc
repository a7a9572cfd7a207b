/*
 * Finds the first table heading in the text, skips the two header lines and turns each following
 * line into a SineRow; the first line that does not parse ends the table without an error.
 */
#include "support/sine_table.h"

#include <cstdio>
#include <sstream>

// A row of values: "%6.3f%12.3f%13.3f%15.3f%1c", then with averages
// "%14.3f%1c%14.3f"; the mark follows the peak's 46 columns.
static bool read_values(const std::string& line, SineRow* r) {
  if (sscanf(line.c_str(), "%6lf%12lf%13lf%15lf", &r->frequency, &r->image_frequency,
             &r->modulation, &r->peak) != 4 ||
      line.size() < 47)
    return false;
  r->mark = line[46];
  // Exactly 47 characters means no averages; a longer line must yield both, or it is no row.
  if (line.size() == 47) return true;
  char mark = 0;
  r->has_average = sscanf(line.c_str() + 47, "%14lf%c%14lf", &r->average, &mark, &r->std_dev) == 3;
  return r->has_average;
}

std::vector<SineRow> sine_table(const std::string& text) {
  std::vector<SineRow> rows;
  const size_t head = text.find("Tgt Freq.");
  if (head == std::string::npos) return rows;
  std::istringstream in(text.substr(head));
  std::string line;
  std::getline(in, line);  // the two header lines
  std::getline(in, line);
  while (std::getline(in, line)) {
    SineRow r;
    // Tested first, since read_values would reject such a line and end the table early.
    if (line.find("Sampled Beyond Nyquist Frequency") != std::string::npos &&
        sscanf(line.c_str(), "%lf", &r.frequency) == 1) {
      r.beyond = true;
    } else if (!read_values(line, &r)) {
      break;
    }
    rows.push_back(r);
  }
  return rows;
}
