#include "tone/tone_curve.h"

void choose_tone_curve() {}
void regress() {}
double GreyToReflectance(double) { return 0; }
double local_linear_interpolate_grey_to_reflectance(double) { return 0; }
int bad_grey_check(int, double) { return 0; }
