// Line reading and the fatal messages shared by the target data file reader
// and the nonlinear table reader.
#include "target/data_lines.h"

#include "base/console.h"
#include "base/mtfexit.h"

// Passes a data file's lines to its callers one at a time and, when a caller rejects the content,
// prints a banner with the cause and exits with -1.
static const char kFatalBanner[] = "***  FATAL PROBLEM IN TARGET DATA FILE  ***";

// The newline counts among fgets' 80 characters, so a line of exactly 80 leaves a lone newline,
// which the next read skips as empty.
bool next_data_line(FILE* fp, char* line) {
  while (fgets(line, kDataLineSize, fp)) {
    if (line[0] != '#' && line[0] != '\n' && line[0] != '\r') return true;
  }
  return false;
}

void target_data_format_fatal() {
  FILE* out = console_out();
  fprintf(out, "\n%s\n", kFatalBanner);
  fprintf(out, "%s\n", "Not being read as pure text file (open file & re-save as text file), or");
  fprintf(out, "%s\n", "Data is missing or out-of-sequence, or");
  fprintf(out, "%s\n", "More than 80 columns in 1 line, or");
  fprintf(out, "%s\n\n", "Comment lines have extra carriage returns or don't begin with # ");
  mtfexit(-1);
}

// `reason` is printed through %s, so percent signs in it stay literal.
void target_data_fatal(const char* reason) {
  fprintf(console_out(), "\n%s\n", kFatalBanner);
  fprintf(console_out(), "%s\n\n", reason);
  mtfexit(-1);
}
