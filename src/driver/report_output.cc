/*
 * Formats straight into stdout and the report file, skipping the file while g_mtfout is null.
 */
#include "driver/report_output.h"

#include <cstdarg>

#include "driver/run_state.h"

void report_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vfprintf leaves args indeterminate, so the file pass needs its own copy.
  va_copy(again, args);
  vfprintf(stdout, format, args);
  if (rs.g_mtfout) vfprintf(rs.g_mtfout, format, again);
  va_end(again);
  va_end(args);
}

void report_file_printf(const char* format, ...) {
  if (!rs.g_mtfout) return;
  va_list args;
  va_start(args, format);
  vfprintf(rs.g_mtfout, format, args);
  va_end(args);
}
