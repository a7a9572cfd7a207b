// Memory for whole images (the working image and the diagnostic copy): one
// anonymous mapping each, aligned and advised for huge pages, so that the
// first touch of a large image costs a few hundred page faults instead of
// thousands.
#pragma once

#include <cstddef>

// Returns bytes of zeroed memory aligned to 64 bytes, or null when it cannot
// be had (also for 0 bytes). Release it with release_image_memory only.
void* map_image_memory(size_t bytes);

// Releases memory from map_image_memory; null is allowed.
void release_image_memory(void* image);
