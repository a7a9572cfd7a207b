// JPEG files through libjpeg (libjpeg-turbo): baseline and progressive, gray
// and colour.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "camera/camera_image.h"

// Decodes the JPEG in `file` (positioned at its start) into an 8-bit image.
// CMYK and YCCK files are refused, and so is any file the decoder had to
// patch up (a corrupt or cut-off stream). Sizes the limits refuse
// (camera_image_fits) are refused after the header, and the decoder's own
// memory is capped by the pixel budget. False, with the reason (one line
// naming `name`) in *error, on any failure.
bool read_jpeg(FILE* file, const char* name, const CameraLimits& limits, CameraImage* image,
               std::string* error);

// The quantisation steps of the first component's DCT coefficients (the
// luminance of a colour file) of the JPEG file `path`, 64 of them for the
// 8 x 8 block row by row (index 8 v + u, u the horizontal frequency); false
// when the file is no JPEG or its header cannot be read (a FIFO, socket or
// device is not opened).
bool read_jpeg_steps(const char* path, std::vector<int>* steps);
