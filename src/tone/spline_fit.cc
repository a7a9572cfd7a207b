#include "tone/spline_fit.h"

int smooth_spline(int* monotone, double* P) { *monotone = 0; *P = 0; return 6; }
void invert_spline() {}
double compute_spline_grey_to_reflectance(double) { return 0; }
