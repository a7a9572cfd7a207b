// What a real scan holds around a target: a dark band of scanner lid along
// two image edges, a printed label, a ruler, dust specks, and a light
// fall-off toward the image corners. Drawn on the paper around the target,
// never within kSurroundClearanceMm of it.
#pragma once

#include <cstdint>

#include "target_generator/layout.h"
#include "target_generator/render.h"

// Paper kept clear around the target's outer edges, mm.
const double kSurroundClearanceMm = 2.0;
// Margin (inch) that leaves room for the label above and the ruler below.
const double kSurroundMarginInch = 0.6;

// Draws the surroundings into the upright reflectance image; the fall-off
// (at most 4 % at the image corners) covers the target too, as a scanner's
// does. Dust positions come from `seed`.
void draw_surround(ReflectanceImage& img, const TargetDesign& t, const Placement& p, uint64_t seed);
