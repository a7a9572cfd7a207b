// The measuring area of every patch, in millimetres and working-image pixels.
#pragma once

// Computes area_x, area_y, area_col and area_row of every patch; with option
// d draws each area's outline into the diagnostic copy. Corners outside the
// working image are stored as computed: readers clip through image_pixel.
void compute_patch_boundaries();
