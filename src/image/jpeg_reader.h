// JPEG files through libjpeg (libjpeg-turbo): baseline and progressive, gray
// and colour.
#pragma once

#include <cstdio>
#include <string>

#include "image/camera_image.h"

// Decodes the JPEG in `file` (positioned at its start) into an 8-bit image.
// CMYK and YCCK files are refused, and so is any file the decoder had to
// patch up (a corrupt or cut-off stream). Sides outside 1..max_side are
// refused after the header. False, with the reason (one line naming `name`)
// in *error, on any failure.
bool read_jpeg(FILE* file, const char* name, unsigned max_side, CameraImage* image,
               std::string* error);
