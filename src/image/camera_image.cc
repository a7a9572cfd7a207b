// Choosing the reader of a camera image file by its signature, and the size
// rule the readers share.
#include "image/camera_image.h"

#include <cstdint>
#include <cstring>

#include "image/jpeg_reader.h"
#include "image/png_reader.h"

// Recognises PNG and JPEG files by their first bytes, whatever their name, and passes them to the
// matching reader. Each path overload opens the file, calls its FILE* counterpart and closes the
// file again, so readers must leave the stream open. The result separates a file of another kind
// (kOther) from a recognised one whose reader failed (kFailed).
static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
static const unsigned char kJpegStart[3] = {0xff, 0xd8, 0xff};  // start-of-image, then a marker

bool host_is_little_endian() {
  const uint16_t one = 1;
  // The value 1 is stored as bytes 01 00 on a little-endian host, so its first byte is 1 only
  // there.
  unsigned char low;
  memcpy(&low, &one, 1);
  return low == 1;
}

// Both limits are inclusive: with max_side 1000, 1000 x 1 passes, while 1001 x 1 and 0 x 5 fail.
// The error text is written only on failure.
bool camera_size_fits(unsigned width, unsigned height, unsigned max_side, const char* name,
                      std::string* error) {
  if (width >= 1 && height >= 1 && width <= max_side && height <= max_side) return true;
  *error = std::string(name) + ": an image of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels cannot be measured; width and height must be 1 to " +
           std::to_string(max_side) + " pixels";
  return false;
}

CameraFormat camera_format(FILE* file) {
  unsigned char head[sizeof kPngSignature] = {};
  const size_t got = fread(head, 1, sizeof head, file);
  // Rewinds before judging, so the chosen reader starts at byte 0. A stream that cannot seek
  // counts as no camera image.
  if (fseek(file, 0, SEEK_SET) != 0) return CameraFormat::kNone;
  if (got == sizeof kPngSignature && memcmp(head, kPngSignature, sizeof kPngSignature) == 0)
    return CameraFormat::kPng;
  // Three bytes suffice here, so a 5-byte file can still be taken as JPEG, whereas PNG needs all
  // eight.
  if (got >= sizeof kJpegStart && memcmp(head, kJpegStart, sizeof kJpegStart) == 0)
    return CameraFormat::kJpeg;
  return CameraFormat::kNone;
}

CameraFormat camera_format(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return CameraFormat::kNone;
  const CameraFormat format = camera_format(file);
  fclose(file);
  return format;
}

CameraRead read_camera_image(FILE* file, const char* name, unsigned max_side, CameraImage* image,
                             std::string* error) {
  switch (camera_format(file)) {
    case CameraFormat::kPng:
      return read_png(file, name, max_side, image, error) ? CameraRead::kRead : CameraRead::kFailed;
    case CameraFormat::kJpeg:
      return read_jpeg(file, name, max_side, image, error) ? CameraRead::kRead : CameraRead::kFailed;
    case CameraFormat::kNone:
      break;
  }
  return CameraRead::kOther;
}

CameraRead read_camera_image(const char* path, unsigned max_side, CameraImage* image,
                             std::string* error) {
  FILE* file = fopen(path, "rb");
  // A file that cannot be opened gives kOther and leaves the error text untouched.
  if (!file) return CameraRead::kOther;
  const CameraRead result = read_camera_image(file, path, max_side, image, error);
  fclose(file);
  return result;
}
