// The gray-to-reflectance curve: the regression line, the curve choice and
// evaluation.
#pragma once

// Chooses the tone curve from the measured density points (second half of
// compute_densities): sets g_followcurve and prints the density table.
void choose_tone_curve();

// Fits the regression line, builds and sorts the point table, prints two lines.
void regress();

// The reflectance for a gray value through the curve in g_followcurve.
double GreyToReflectance(double gray);

// True when GreyToReflectance returns for this gray; false where it would end
// the run (piecewise interpolation on a repeated gray of the point table, or
// without a point table).
bool grey_to_reflectance_defined(double gray);

// Piecewise linear interpolation in the point table.
double local_linear_interpolate_grey_to_reflectance(double gray);

// 0 when gray lies within the point table's gray range; otherwise 1 when
// fatal is 0, and the program ends when fatal is nonzero.
int bad_grey_check(int fatal, double gray);
