// Automatic refinement of the operator's three corner points (sine targets).
#pragma once

typedef struct tiff TIFF;

// Refines the six entered corner fields in place; sets the corner error flags
// of the corners that could not be refined. tif is null for PGM and raw.
void refine_corner_coords(TIFF* tif);
