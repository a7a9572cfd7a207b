// The table of (gray, reflectance) points behind the piecewise linear curve
// and the nonlinear table of bar targets.
#pragma once

// Replaces the table by a zeroed one of `count` pairs (none for count <= 0);
// sets number_grey_pairs. Ends the program when memory runs out.
void get_grey_reflectance_pairs(int count);

// Stores pair `index`; an index outside the table is reported on standard
// error and the pair is dropped.
void set_grey_reflectance_pair(int index, double gray, double reflectance);

// Sorts the table by ascending gray; sets minreflect and maxreflect to the
// smallest and largest reflectance in it (both 0 for an empty table).
void sort_grey_reflectance_pairs();

// qsort comparison by gray: -1, 1 or 0.
int compare_grey_reflectance_pairs(const void* a, const void* b);
