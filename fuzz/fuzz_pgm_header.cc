// Fuzzes the PGM and raw image reader: the file is recognised and its header
// read as the program opens an image named ".pgm", the format completed
// (a file that is no PGM is raw, its geometry read from standard input),
// and the scan loaded whole.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/mtfexit.h"
#include "driver/image_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/image_load.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_fuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_input();
  write_file("scan.pgm", data, size);
  // The raw geometry (header bytes, columns, rows) comes from the input's
  // first bytes, so the fuzzer steers it too.
  char answers[64];
  const int n = snprintf(answers, sizeof answers, "%u\n%u\n%u\n", size > 0 ? data[0] % 16 : 0u,
                         size > 1 ? data[1] : 1u, size > 2 ? data[2] : 1u);
  write_file("answers", reinterpret_cast<const uint8_t*>(answers), (size_t)n);
  TIFF* tif = nullptr;
  if (freopen("answers", "r", stdin)) {
    try {
      if (open_image_file("scan.pgm", &tif)) {
        read_image_format("scan.pgm", tif);
        load_whole_scan(tif, (short)(size % 4), 1 << 22);
      }
    } catch (const ProgramEnd&) {
    }
  }
  if (tif) TIFFClose(tif);
  finish_input();
  return 0;
}
