// Row-averaged gray profiles across the sine (or bar) patches.
#pragma once

// Measures every sine or bar patch and prints the sine table.
void compute_sines();

// Produces the next row of the measuring area set up in g_R1..g_R4,
// g_C1..g_C4, g_l and g_cr = -1: returns 1 with the row in g_cr and its
// inclusive span g_lc..g_rc, or 0 when the area is exhausted.
short next_ep_pair(int patch);

// Number of image rows to average for a patch.
int determine_number_of_rows_averaged(double ppi, double nyquist, double frequency, double skew);
