// Fuzzes the camera image readers: a PNG or JPEG held in memory is decoded,
// opened as the gray TIFF it stands for, checked as an input image and
// loaded whole into the working image. The input's length picks the
// orientation code, so every turn is exercised.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/mtfexit.h"
#include "camera/camera_image.h"
#include "camera/camera_tiff.h"
#include "driver/image_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/image_load.h"

// Larger sides are legitimate but only cost the fuzzer memory and time.
static constexpr unsigned kFuzzMaxSide = 2048;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_fuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  start_input();
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  CameraImage image;
  std::string error;
  const CameraRead read =
      file ? read_camera_image(file, "scan", kFuzzMaxSide, &image, &error) : CameraRead::kOther;
  if (file) fclose(file);
  if (read == CameraRead::kFailed && (error.empty() || error.find('\n') != std::string::npos))
    __builtin_trap();  // every refusal is one line
  if (read == CameraRead::kRead) {
    if (TIFF* tif = open_camera_tiff("scan", std::move(image))) {
      try {
        read_image_format("scan", tif);
        load_whole_scan(tif, (short)(size % 4), 1 << 22);
      } catch (const ProgramEnd&) {
      }
      TIFFClose(tif);
    }
  }
  finish_input();
  return 0;
}
