// The speed benchmark's baseline: opens a TIFF with libtiff and decodes
// every scanline into one whole-image buffer, as the image loader does
// (the file read, not mapped, as mtf opens it), and nothing else. Prints a
// checksum so the work cannot be left out.
//
// Usage: decode_only IMAGE.tif
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: decode_only IMAGE.tif\n");
    return 2;
  }
  TIFF* tif = TIFFOpen(argv[1], "rm");
  if (!tif) return 2;
  uint32_t rows = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
  const tmsize_t row_bytes = TIFFScanlineSize(tif);
  if (row_bytes <= 0) return 2;
  std::vector<unsigned char> image((size_t)row_bytes * rows);
  for (uint32_t r = 0; r < rows; r++)
    if (TIFFReadScanline(tif, image.data() + (size_t)r * row_bytes, r, 0) != 1) return 2;
  TIFFClose(tif);
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 4096) sum += image[i];
  printf("%llu\n", (unsigned long long)sum);
  return 0;
}
