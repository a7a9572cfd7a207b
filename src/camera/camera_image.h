// Camera image files (PNG, JPEG) decoded into one gray image of their stored
// code values, for the companions that measure such files; the certified
// program reads TIFF, PGM and raw files only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/image_budget.h"

// A decoded image: one gray sample per pixel.
struct CameraImage {
  unsigned width = 0, height = 0;     // pixels
  int bits = 8;                       // bits per sample: 8 or 16
  std::vector<unsigned char> pixels;  // rows top first; 16-bit samples in host byte order
  double ppi_x = 0, ppi_y = 0;        // resolution stored in the file, pixels per inch; 0 when none
};

// What a reader checks the declared size against: the largest side, and
// the file's bytes for the most they can decode to.
struct CameraLimits {
  unsigned max_side;
  uint64_t file_bytes;
};

enum class CameraRead {
  kOther,   // not a PNG or JPEG file (or not readable at all): nothing was decoded
  kRead,    // decoded into the image
  kFailed,  // a PNG or JPEG that cannot be measured; the reason is in the error text
};

// The camera format whose signature a file's first bytes hold; kNone for
// any other file and for one that cannot be read (a FIFO, socket or device
// is not opened).
enum class CameraFormat { kNone, kPng, kJpeg };
CameraFormat camera_format(FILE* file);
CameraFormat camera_format(const char* path);

// Decodes `path` when its first bytes are a PNG or JPEG signature. Colour
// becomes gray as the Rec. 709 luminance of the stored code values, alpha
// and transparency are ignored. Sides outside 1..max_side, and sizes beyond
// the pixel budget or beyond what the file can hold, are refused before the
// pixels are decoded. On kFailed, *error is one line naming the file. A
// FIFO, socket or device is not opened: kOther.
CameraRead read_camera_image(const char* path, unsigned max_side, CameraImage* image,
                             std::string* error);

// The same for an open file; `name` is the file name the error text uses.
CameraRead read_camera_image(FILE* file, const char* name, unsigned max_side, CameraImage* image,
                             std::string* error);

// True when width x height lies within 1..max_side on both sides and within
// the pixel budget, and a file of limits.file_bytes stored with `coding` can
// hold `decoded` bytes (image/image_budget.h); otherwise false with the
// refusal naming `name` in *error, a file too small for its size called a
// damaged `kind` ("PNG", "JPEG") file. The readers call it once they know
// the size, before they allocate the pixels.
bool camera_image_fits(unsigned width, unsigned height, uint64_t decoded, StoredCoding coding,
                       const CameraLimits& limits, const char* kind, const char* name,
                       std::string* error);

// True on a host that stores the low byte of a 16-bit sample first.
bool host_is_little_endian();
