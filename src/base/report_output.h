// Writing a report line to standard output and then, identically, to the
// report file "MTFOUT.txt". The report-file text of a run is collected in
// memory and appended to the file in one piece when the run ends, so that
// programs running at once in one folder never interleave their reports.
#pragma once

#include <cstdio>

// printf-style: the formatted text goes to stdout, then to rs.g_mtfout when
// the report file is open.
void report_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True once a write to standard output has failed (a reader that went away,
// a full device); the first call that finds the failure says so on
// standard error. The report file still receives every report.
bool standard_output_failed();

// Writes the formatted text to the report file only (verbose sections).
void report_file_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the report file `name` for appending and points rs.g_mtfout at the
// in-memory text of this run. False when the file cannot be opened or is
// neither a regular file nor a character device.
bool open_report_file(const char* name);

// Appends the run's text to the report file in one write under an exclusive
// advisory lock, after a newline when the file existed at open, and closes
// it. A failing write or close is reported on standard error; a failing
// write leaves the file as it was and returns false. True when no report
// file is open.
bool close_report_file();
