// The sine table, the specification check and the verbose sine statistics.
#pragma once

// Prints the sine table to standard output and the report file.
void print_sine_data();

// Whether peak values are judged by the limits at all: not in printer
// assessment, nor when |skew_avg| (radians) exceeds 3 degrees. Companions
// that read a report ask it with the report's values.
bool limits_apply(bool printer, double skew_avg);

// The same for the current run.
bool spec_limits_apply();

// Whether a peak value lies outside its limits where they judge it.
bool peak_outside_spec(double peak_mtf, double spec_low, double spec_high);

// Checks a patch's peak value against its limits; adds a problem line and
// returns 1 when it lies outside them. label is "MTF" or "CTF".
int spec_check(const char* label, double peak_mtf, double image_frequency, double spec_low,
               double spec_high);

// Verbose mode: writes the sine statistics and the aliasing report.
void print_sine_stats();

// Verbose mode: writes the gray histograms of one sine patch.
int print_histo(unsigned patch);
