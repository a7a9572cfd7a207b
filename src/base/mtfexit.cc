// The single way a run ends: the report of an unfinished run is still
// appended to the report file; a report that could not be appended, or
// standard output that failed, makes the end a failure.
#include "base/mtfexit.h"

#include <cstdio>

#include "base/report_output.h"

[[noreturn]] void mtfexit(int status) {
  const bool kept = close_report_file();
  fflush(stdout);
  const bool shown = !standard_output_failed();
  throw ProgramEnd(kept && shown ? status : -1);
}
