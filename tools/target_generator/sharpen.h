// A camera's sharpening: the rendered reflectance through the 3 x 3 kernel
// of a discrete Laplacian, x + k (4 x - the four neighbours), which lifts
// the transfer above 1 at middle and high frequencies.
#pragma once

#include "target_generator/render.h"

// Sharpens with strength k >= 0; the image's edge pixels repeat outwards.
void sharpen(ReflectanceImage& img, double k);

// The kernel's gain 1 + 2 k (2 - cos 2 pi u - cos 2 pi v) on a sine of u
// cycles per pixel along the rows and v down the columns: the factor the
// sharpened scan's transfer has over the unsharpened one.
double sharpening_gain(double k, double u, double v);
