// The measuring area of every patch, in millimetres and working-image pixels.
#pragma once

// Computes area_x, area_y, area_col and area_row of every patch.
void compute_patch_boundaries();
