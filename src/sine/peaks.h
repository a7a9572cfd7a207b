// Peak and valley search in a profile, modulation samples, peak and average
// MTF.
#pragma once

// Analyses one profile (profile[0..W], -99 guards beyond both ends). Returns
// the amount to add to the patch's aliasing count.
short alias_and_peak(int patch, int* profile, unsigned short alias_count, int first_col,
                     int last_col, int W, double alias_threshold, double period,
                     double half_period, int first_row, int rows_summed);

// Finds the peaks and valleys of a profile and stores modulation samples.
// mark_row is the group's row in the diagnostic copy, or null.
double FindPeaks(int* profile, unsigned char* mark_row, int patch, int rows_summed, double lowest,
                 double highest, double period, double half_period, double first_peak);

// Reduces the samples of a patch to peak and average MTF and runs the
// specification check. Returns 1 when the check reported this patch.
int compute_modulation(unsigned patch);
