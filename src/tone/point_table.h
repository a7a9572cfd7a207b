// The table of (gray, reflectance) points behind the piecewise linear curve
// and the nonlinear table of bar targets.
#pragma once

// Allocates a zeroed table of `count` pairs; sets number_grey_pairs.
void get_grey_reflectance_pairs(int count);

// Stores pair `index`.
void set_grey_reflectance_pair(int index, double gray, double reflectance);

// Sorts the table by ascending gray; sets minreflect and maxreflect.
void sort_grey_reflectance_pairs();

// qsort comparison by gray: -1, 1 or 0.
int compare_grey_reflectance_pairs(const void* a, const void* b);
