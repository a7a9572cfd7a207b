// Fuzzes image opening through libtiff: a TIFF held in memory is opened,
// checked as an input image and loaded whole into the working image. The
// input's length picks the orientation code, so every turn is exercised.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/mtfexit.h"
#include "driver/image_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/image_load.h"

namespace {

struct MemoryFile {
  const uint8_t* data;
  toff_t size;
  toff_t at;
};

tmsize_t read_proc(thandle_t h, void* buf, tmsize_t n) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  if (n < 0) return -1;
  const toff_t left = f->at < f->size ? f->size - f->at : 0;
  const toff_t count = (toff_t)n < left ? (toff_t)n : left;
  memcpy(buf, f->data + f->at, count);
  f->at += count;
  return (tmsize_t)count;
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek_proc(thandle_t h, toff_t offset, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  toff_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->size : 0;
  f->at = base + offset;
  return f->at;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_fuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_input();
  MemoryFile file{data, (toff_t)size, 0};
  // "m": no memory mapping, every byte goes through read_proc.
  TIFF* tif = TIFFClientOpen("scan.tif", "rm", &file, read_proc, write_proc, seek_proc, close_proc,
                             size_proc, nullptr, nullptr);
  if (tif) {
    try {
      read_image_format("scan.tif", tif);
      load_whole_scan(tif, (short)(size % 4), 1 << 22);
    } catch (const ProgramEnd&) {
    }
    TIFFClose(tif);
  }
  finish_input();
  return 0;
}
