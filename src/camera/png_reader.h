// PNG files through libpng: every colour type, 1 to 16 bits, interlaced or not.
#pragma once

#include <cstdio>
#include <string>

#include "camera/camera_image.h"

// Decodes the PNG in `file` (positioned at its signature) into image:
// palette entries become their colours, gray below 8 bits is scaled to 8
// bits, 16-bit samples stay 16-bit. Sizes the limits refuse
// (camera_image_fits) are refused after the header. False, with the reason
// (one line naming `name`) in *error, on any failure.
bool read_png(FILE* file, const char* name, const CameraLimits& limits, CameraImage* image,
              std::string* error);
