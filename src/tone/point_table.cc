#include "tone/point_table.h"

void get_grey_reflectance_pairs(int) {}
void set_grey_reflectance_pair(int, double, double) {}
void sort_grey_reflectance_pairs() {}
int compare_grey_reflectance_pairs(const void*, const void*) { return 0; }
