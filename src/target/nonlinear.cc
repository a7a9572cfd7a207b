// The nonlinear input/output table that may follow the last bar pattern of a
// target data file: pairs of input value and output gray, stored sorted by
// gray in the point table.
#include "target/nonlinear.h"

#include <cctype>
#include <climits>
#include <cmath>

#include "base/run_state.h"
#include "target/data_lines.h"
#include "tone/point_table.h"

// Reads the next number of the table, passing over white space and whole
// comment or empty lines (judged by their first character, as everywhere in
// the data file). False at the end of the file or at text that is no number.
static bool next_table_number(FILE* fp, bool* line_start, double* value) {
  for (int c; (c = getc(fp)) != EOF;) {
    if (c == '\n') {
      *line_start = true;
    } else if (*line_start && (c == '#' || c == '\r')) {
      while ((c = getc(fp)) != EOF && c != '\n') {
      }
    } else if (isspace(c)) {
      *line_start = false;
    } else {
      ungetc(c, fp);
      *line_start = false;
      return fscanf(fp, "%lf", value) == 1 && std::isfinite(*value);
    }
  }
  return false;
}

void read_in_nonlinear(char* line, FILE* fp) {
  double input, gray;
  if (sscanf(line, "%lf %lf", &input, &gray) != 2 || !std::isfinite(input) || !std::isfinite(gray))
    target_data_format_fatal();

  const long table_start = ftell(fp);
  int n = 1;
  char rest[kDataLineSize];
  while (n < INT_MAX && next_data_line(fp, rest)) n++;

  get_grey_reflectance_pairs(n);
  set_grey_reflectance_pair(0, gray, input);
  fseek(fp, table_start, SEEK_SET);
  int stored = 1;
  bool line_start = true;
  while (stored < n && next_table_number(fp, &line_start, &input) &&
         next_table_number(fp, &line_start, &gray)) {
    set_grey_reflectance_pair(stored++, gray, input);
  }
  // Lines that were counted but held no pair (a remark that ends the table,
  // a split long line) must not leave (0, 0) points in the table.
  rs.number_grey_pairs = stored;
  sort_grey_reflectance_pairs();
}
