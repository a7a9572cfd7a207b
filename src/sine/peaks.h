// Peak and valley search in a profile, modulation samples, peak and average
// MTF.
#pragma once

#include <vector>

#include "sine/aliasing.h"

// What the peak and valley search found in one profile: for each expected
// peak in turn the number of samples it gave (0 to 2), and their peak and
// valley sums, peak first.
struct PeakPairs {
  std::vector<unsigned char> per_peak;
  std::vector<int> sums;
};

// What the analysis of one profile found, before anything is recorded.
struct ProfileFindings {
  AliasFinding alias;
  PeakPairs pairs;
};

// The row of the diagnostic copy that takes the marks of a profile W wide
// from (first_col, first_row): null without the copy or where the whole row
// segment does not lie inside the copy.
unsigned char* diagnostic_row(int first_col, int first_row, int W);

// Analyses one profile (profile[0..W], summed over rows_summed rows, columns
// first_col .. last_col): the aliasing test, the phase, the peak and valley
// search, whose marks go into marks[0..W] when it is not null. Writes only
// *found and marks, so profiles may be analysed on several threads at once.
void analyse_profile(int patch, const int* profile, int first_col, int last_col, int W,
                     double alias_threshold, double period, double half_period, int rows_summed,
                     unsigned char* marks, ProfileFindings* found);

// Records one analysed profile: counts its aliasing result and stores its
// modulation samples. Returns the amount to add to the patch's aliasing
// count. Profiles must be recorded in the order of their groups.
short record_profile(int patch, unsigned short alias_count, int rows_summed,
                     const ProfileFindings& found);

// analyse_profile and record_profile in one, the marks going straight into
// the diagnostic copy on first_row.
short alias_and_peak(int patch, int* profile, unsigned short alias_count, int first_col,
                     int last_col, int W, double alias_threshold, double period,
                     double half_period, int first_row, int rows_summed);

// The peak and valley search from first_peak on, period apart, over
// profile[lowest .. highest]; mark_row is the group's row in the diagnostic
// copy, or null.
void search_peaks(const int* profile, unsigned char* mark_row, double lowest, double highest,
                  double period, double half_period, double first_peak, PeakPairs* found);

// Stores the modulation samples of the pairs found, growing the sample
// arrays where they are full.
void store_peak_pairs(int patch, int rows_summed, const PeakPairs& found);

// search_peaks and store_peak_pairs in one.
double FindPeaks(int* profile, unsigned char* mark_row, int patch, int rows_summed, double lowest,
                 double highest, double period, double half_period, double first_peak);

// Reduces the samples of a patch to peak and average MTF and runs the
// specification check. Returns 1 when the check reported this patch.
int compute_modulation(unsigned patch);
