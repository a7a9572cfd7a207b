// Whether a target found in a scan is drawn at the scale its data file
// gives: a map from target millimetres to pixels is believed only at a
// resolution the scan may have.
#pragma once

#include <string>

#include "image/stored_image.h"
#include "locate/affine.h"

// "" when T's resolution (the mean of its two axes) lies within half and
// twice the resolution the scan states, or, when it states none (or one
// below 150 ppi, a default that tells nothing), within 150 to 3000 ppi;
// else what was found against what was expected, as "125 ppi found, the
// scan states 500 ppi".
std::string scale_misfit(const Affine& T, const StoredImage& img);
