// Finding the corner of a patch in a small grid of gray values.
#pragma once

// Looks for the corner of a patch lying toward the top-left of grid[row][col]
// (nrows x ncols). Returns 1 with the corner in *col, *row, or 0 when none was
// found; a grid of fewer than five rows or columns gives 0.
int find_corner(const int* const* grid, int ncols, int nrows, int* col, int* row);

// Returns the position of the first acceptable edge of profile[0..n-1], or
// -1. work holds at least n ints and is overwritten.
int find_first_edge(const int* profile, int* work, int n);

// Returns the mode of positions[0..n-1] counted in hist[0..bins-1], or -1
// when bins is not positive.
int hist_edge(const int* positions, int* hist, int n, int bins);

// Returns 1 when the edge at `position` of magnitude `magnitude` in the
// suppressed derivative is clean, else 0.
int check_preceeding_stats(const int* derivative, int position, int magnitude);
