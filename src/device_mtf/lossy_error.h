// The share of lossy (JPEG) compression in the standard error of a device
// MTF: what rounding the compressed file's DCT coefficients may have done
// to a patch's wave. A lossless scan has none.
#pragma once

#include <vector>

// The quantisation steps of the scan's DCT coefficients, 64 for the 8 x 8
// block row by row (index 8 v + u, u the horizontal frequency), as the
// JPEG file states them; empty (the default) for a lossless scan. Set before
// the run; the device fit reads them.
void set_lossy_steps(const std::vector<int>& steps);

// The standard error, in grays of the stored image, that the rounding
// leaves on the amplitude (grays) of a wave that advances kc radians per
// column and kr per row of the working image; 0 for a lossless scan.
double lossy_amplitude_se(double kc, double kr, double amplitude);
