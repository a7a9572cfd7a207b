// Measurement of the density patches with flier removal, the folding of
// nearly equal densities into averaged points, and the polarity test.
#pragma once

// A density patch in which no pixel could be counted (its measuring area lies
// outside the image, or all its pixels are clipped): its statistics are empty
// and it is no point of the tone curve.
constexpr short kEmptyDensityPatch = 3;

// Measures every density patch and chooses the tone curve (g_followcurve).
// white, black: indices of the lowest- and highest-density patches.
// Writes the patch statistics, g_high_throw_out, g_low_throw_out, the
// averaged groups and the tone curve; prints the density section.
void compute_densities(unsigned white, unsigned black);

// Trims the histogram of one patch (modified in place) and writes the
// patch's statistics; for the white and black patches also the throw-out
// limits. The histogram has g_max_pixel_value + 1 bins.
void compute_density_stats(int* histogram, unsigned patch, unsigned white, unsigned black);

// Folds density patches of nearly equal density into averaged points (kind 2
// for the members that are no longer points). measured: number of density
// patches measured, which selects the density tolerance.
void fold_equal_densities(int measured);

// Checks and reports the image polarity from the white patch.
void test_for_image_polarity(unsigned white);
