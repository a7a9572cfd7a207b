// Measurement of the density patches with flier removal.
#pragma once

// Measures every density patch and chooses the tone curve (g_followcurve).
// white, black: indices of the lowest- and highest-density patches.
void compute_densities(unsigned white, unsigned black);

// Trims the histogram of one patch and writes the patch's statistics; for the
// white and black patches also the throw-out limits.
void compute_density_stats(int* histogram, unsigned patch, unsigned white, unsigned black);

// Checks and reports the image polarity from the white patch.
void test_for_image_polarity(unsigned white);
