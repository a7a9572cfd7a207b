// The step both image harnesses end with: the whole opened scan loaded into
// the working image, as the measurement would load it.
#pragma once

#include <cstddef>

typedef struct tiff TIFF;

// Loads the scan described by the format fields, as read_image_format has
// checked them (tif null for PGM and raw),
// with the orientation code `turn` (0..3), when it has at most max_pixels
// pixels; larger scans are legitimate but only cost the fuzzer memory.
void load_whole_scan(TIFF* tif, short turn, size_t max_pixels);
