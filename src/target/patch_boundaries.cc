#include "target/patch_boundaries.h"

void compute_patch_boundaries() {}
