// mtfexit of the fuzz builds: the report of the unfinished run is appended
// as in the program, then the end unwinds to the harness.
#include "fuzz/fuzz_exit.h"

#include <cstdio>

#include "base/mtfexit.h"
#include "base/report_output.h"

[[noreturn]] void mtfexit(int status) {
  close_report_file();
  fflush(stdout);
  throw ProgramEnd{status};
}
