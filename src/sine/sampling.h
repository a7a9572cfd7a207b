// Row-averaged gray profiles across the sine (or bar) patches.
#pragma once

// Measures every sine or bar patch, adds the summary problems and prints the
// sine table. Reads the patch table, the working image and the tone curve;
// writes each patch's rows_averaged, modulation and MTF results.
void compute_sines();

// Number of image rows to average for a patch: resolution in ppi, Nyquist
// frequency (ppi / 50.8), patch frequency in cycles/mm, |skew| in radians.
int determine_number_of_rows_averaged(double ppi, double nyquist, double frequency, double skew);
