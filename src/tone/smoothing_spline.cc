#include "tone/smoothing_spline.h"

int find_smooth_spline(int, const double*, const double*, const double*, SplineNode*, double*,
                       int*, int) { return 1; }
