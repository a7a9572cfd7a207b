// Writing a report line to standard output and then, identically, to the
// report file "MTFOUT.txt".
#pragma once

#include <cstdio>

// printf-style: the formatted text goes to stdout, then to rs.g_mtfout when
// the report file is open.
void report_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the formatted text to the report file only (verbose sections).
void report_file_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
