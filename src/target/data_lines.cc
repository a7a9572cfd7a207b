// Line reading and the fatal messages shared by the target data file reader
// and the nonlinear table reader.
#include "target/data_lines.h"

#include "base/mtfexit.h"

static const char kFatalBanner[] = "***  FATAL PROBLEM IN TARGET DATA FILE  ***";

bool next_data_line(FILE* fp, char* line) {
  while (fgets(line, kDataLineSize, fp)) {
    if (line[0] != '#' && line[0] != '\n' && line[0] != '\r') return true;
  }
  return false;
}

void target_data_format_fatal() {
  printf("\n%s\n", kFatalBanner);
  printf("%s\n", "Not being read as pure text file (open file & re-save as text file), or");
  printf("%s\n", "Data is missing or out-of-sequence, or");
  printf("%s\n", "More than 80 columns in 1 line, or");
  printf("%s\n\n", "Comment lines have extra carriage returns or don't begin with # ");
  mtfexit(-1);
}

void target_data_fatal(const char* reason) {
  printf("\n%s\n", kFatalBanner);
  printf("%s\n\n", reason);
  mtfexit(-1);
}
