// Fuzzes the reader of the stored image, as mtf-locate reads a scan: the
// input's length picks a name ending in .tif (TIFF, or PNG and JPEG through
// the camera opener), one ending in .pgm, or raw data whose geometry its
// first bytes give. Every refusal must be one line naming the file, and an
// image read must hold exactly its pixels.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "camera/camera_tiff.h"
#include "fuzz/fuzz_support.h"
#include "image/image_opener.h"
#include "image/stored_image.h"

// Larger sides are legitimate but only cost the fuzzer memory and time.
static constexpr unsigned kFuzzMaxSide = 2048;

static TIFF* open_small_camera_image(const char* name, unsigned max_side, std::string* error) {
  return open_camera_image(name, max_side < kFuzzMaxSide ? max_side : kFuzzMaxSide, error);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_fuzzing();
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  set_image_opener(open_small_camera_image);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_input();
  const char* names[3] = {"scan.tif", "scan.pgm", "scan.raw"};
  const char* name = names[size % 3];
  write_file(name, data, size);
  RawGeometry raw{size > 1 ? data[1] + 1u : 1u, size > 2 ? data[2] + 1u : 1u,
                  size > 0 ? data[0] % 16u : 0u};
  StoredImage img;
  std::string error;
  if (read_stored_image(name, size % 3 == 2 ? &raw : nullptr, &img, &error)) {
    if (img.cols == 0 || img.rows == 0 || (img.bits != 8 && img.bits != 16) ||
        (img.turn != 0 && img.turn != (1u << img.bits) - 1))
      __builtin_trap();
    // Every sample can be read, mapped ones from within the file, and the
    // locator indexes tables by gray value: none may exceed the depth.
    for (unsigned r = 0; r < img.rows; ++r)
      for (unsigned c = 0; c < img.cols; ++c)
        if (img.at(c, r) >> img.bits) __builtin_trap();
  } else if (error.compare(0, std::string(name).size(), name) != 0 ||
             error.find('\n') != std::string::npos) {
    __builtin_trap();
  }
  finish_input();
  return 0;
}
