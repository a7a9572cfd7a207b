// Choosing the reader of a camera image file by its signature, and the size
// rule the readers share.
#include "camera/camera_image.h"

#include <cstdint>
#include <cstring>

#include "base/input_file.h"
#include "camera/jpeg_reader.h"
#include "camera/png_reader.h"

// Compares a file's first bytes with two signatures and hands the still open file to read_png or
// read_jpeg, which call camera_image_fits once they know the size. camera_format and file_size
// both rewind after moving the position, since the reader that follows starts from there. The
// overloads taking a path close the file they open; those taking a FILE leave it open for their
// caller.
static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
static const unsigned char kJpegStart[3] = {0xff, 0xd8, 0xff};  // start-of-image, then a marker

bool host_is_little_endian() {
  const uint16_t one = 1;
  unsigned char low;
  // Copies the byte at the lowest address: 1 is stored as 01 00 on a little-endian host, giving 1,
  // and as 00 01 on a big-endian one, giving 0.
  memcpy(&low, &one, 1);
  return low == 1;
}

bool camera_image_fits(unsigned width, unsigned height, uint64_t decoded, StoredCoding coding,
                       const CameraLimits& limits, const char* kind, const char* name,
                       std::string* error) {
  std::string why;
  if (width < 1 || height < 1 || width > limits.max_side || height > limits.max_side) {
    why = "an image of " + std::to_string(width) + " x " + std::to_string(height) +
          " pixels cannot be measured; width and height must be 1 to " +
          std::to_string(limits.max_side) + " pixels";
  } else if ((why = pixel_cap_refusal(width, height)).empty()) {
    // Reached only when the sides and the pixel cap raised no objection; an empty text means none
    // here either.
    const std::string short_file = size_refusal(width, height, decoded, limits.file_bytes, coding);
    if (!short_file.empty())
      why = std::string("the ") + kind + " file is damaged or cut short (it " + short_file + ")";
  }
  if (why.empty()) return true;
  *error = std::string(name) + ": " + why;
  return false;
}

CameraFormat camera_format(FILE* file) {
  unsigned char head[sizeof kPngSignature] = {};
  const size_t got = fread(head, 1, sizeof head, file);
  // Rewinds before comparing, so a file that cannot seek is kNone even when its signature matches.
  if (fseek(file, 0, SEEK_SET) != 0) return CameraFormat::kNone;
  if (got == sizeof kPngSignature && memcmp(head, kPngSignature, sizeof kPngSignature) == 0)
    return CameraFormat::kPng;
  // Three bytes read are enough here, while the PNG test needs all eight.
  if (got >= sizeof kJpegStart && memcmp(head, kJpegStart, sizeof kJpegStart) == 0)
    return CameraFormat::kJpeg;
  return CameraFormat::kNone;
}

CameraFormat camera_format(const char* path) {
  FILE* file = special_file(path) ? nullptr : fopen(path, "rb");
  if (!file) return CameraFormat::kNone;
  const CameraFormat format = camera_format(file);
  fclose(file);
  return format;
}

// The bytes of the file from its start; 0 when they cannot be told.
static uint64_t file_size(FILE* file) {
  uint64_t bytes = 0;
  if (fseek(file, 0, SEEK_END) == 0) {
    const long end = ftell(file);
    // ftell gives -1 on failure, which the cast would turn into a huge size.
    if (end > 0) bytes = (uint64_t)end;
  }
  return fseek(file, 0, SEEK_SET) == 0 ? bytes : 0;
}

CameraRead read_camera_image(FILE* file, const char* name, unsigned max_side, CameraImage* image,
                             std::string* error) {
  const CameraFormat format = camera_format(file);
  const CameraLimits limits{max_side, file_size(file)};
  switch (format) {
    case CameraFormat::kPng:
      return read_png(file, name, limits, image, error) ? CameraRead::kRead : CameraRead::kFailed;
    case CameraFormat::kJpeg:
      return read_jpeg(file, name, limits, image, error) ? CameraRead::kRead : CameraRead::kFailed;
    case CameraFormat::kNone:
      break;
  }
  return CameraRead::kOther;
}

CameraRead read_camera_image(const char* path, unsigned max_side, CameraImage* image,
                             std::string* error) {
  FILE* file = special_file(path) ? nullptr : fopen(path, "rb");
  // *error stays untouched on kOther; open_camera_image clears it first and so returns it empty.
  if (!file) return CameraRead::kOther;
  const CameraRead result = read_camera_image(file, path, max_side, image, error);
  fclose(file);
  return result;
}
