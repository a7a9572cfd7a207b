// The single way the program ends: the report of an unfinished run is
// still appended to the report file.
#include "base/mtfexit.h"

#include <cstdio>
#include <cstdlib>

#include "base/report_output.h"

[[noreturn]] void mtfexit(int status) {
  close_report_file();
  fflush(stdout);
  exit(status);
}
