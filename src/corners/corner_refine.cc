#include "corners/corner_refine.h"

void refine_corner_coords(TIFF*) {}
