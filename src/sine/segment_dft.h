// Magnitudes of the discrete Fourier transform of a real segment, the
// spectrum the aliasing test picks its peaks from.
#pragma once

#include <vector>

// S_k = |sum_j (x_j - mean) e^(-2 pi i k j / n)| for k = 1 .. n - n/2, the
// mean taken over x[0..n-1]; (*spectrum)[k] is S_k and entry 0 is 0. Any
// n >= 1; the result is the direct sum up to rounding.
void segment_spectrum(const int* x, int n, std::vector<double>* spectrum);
