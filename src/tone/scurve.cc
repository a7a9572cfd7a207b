#include "tone/scurve.h"

#include <cmath>

void set_up_sort_reflectance_pairs() {}
double scurve_fit() { return HUGE_VAL; }
double compute_scurve_grey_to_reflectance(double) { return 0; }
