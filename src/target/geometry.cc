#include "target/geometry.h"

#include <cmath>

int NINT(double value) { return (int)std::floor(value + 0.5); }
double angle_between_vectors(double, double, double, double) { return 0; }
void approx_ppi(short) {}
void compute_skew_angles(short) {}
void compute_correct_skews(short) {}
void internal_to_external_corners(short) {}
short initialize(const char*, unsigned, TIFF*) { return 3; }
