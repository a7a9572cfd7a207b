// A decoded camera image handed to the measurement as what it then is: an
// uncompressed single-sample gray TIFF, held in memory and read through
// libtiff like any scan.
#pragma once

#include <string>

#include "camera/camera_image.h"

typedef struct tiff TIFF;

// Opens `image` as a TIFF whose tags say 8 or 16 bits per sample, minimum
// is black, one strip, and the stored resolution when the file had one. The
// handle owns the pixels; TIFFClose frees them. `name` is the name libtiff
// gives in its messages.
TIFF* open_camera_tiff(const char* name, CameraImage&& image);

// Opens the PNG or JPEG file `name` as above, for the core's image opener.
// Null with *error empty when the file is of another kind (or cannot be
// read at all); null with the reason in *error when it is a PNG or JPEG
// that cannot be measured, sides over max_side included.
TIFF* open_camera_image(const char* name, unsigned max_side, std::string* error);
