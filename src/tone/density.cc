#include "tone/density.h"

void compute_densities(unsigned, unsigned) {}
void compute_density_stats(int*, unsigned, unsigned, unsigned) {}
void test_for_image_polarity(unsigned) {}
