// The camera-image benchmark's two sides, one per run: "library" decodes a
// JPEG with libjpeg alone into one whole-image buffer of its own output
// (RGB for colour, gray for gray), with the library's default settings;
// "reader" reads it as the companions do: decoded to gray by the camera
// reader, opened as the in-memory TIFF and every row read through libtiff
// into one buffer, as the image loader copies it. Each prints a checksum so
// the work cannot be left out.
//
// Usage: camera_read library|reader IMAGE.jpg
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>, which declares the FILE and size_t it needs

#include "camera/camera_image.h"
#include "camera/camera_tiff.h"
#include "image/image_sides.h"

static bool library_decode(const char* path, std::vector<unsigned char>* image) {
  FILE* fp = fopen(path, "rb");
  if (!fp) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, fp);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  const size_t row_bytes = (size_t)cinfo.output_width * cinfo.output_components;
  image->resize(row_bytes * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image->data() + (size_t)cinfo.output_scanline * row_bytes;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  fclose(fp);
  return true;
}

static bool reader_decode(const char* path, std::vector<unsigned char>* image) {
  std::string error;
  TIFF* tif = open_camera_image(path, kMaxImageSide, &error);
  if (!tif) {
    fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  uint32_t rows = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
  const size_t row_bytes = (size_t)TIFFScanlineSize(tif);
  image->resize(row_bytes * rows);
  for (uint32_t r = 0; r < rows; r++)
    if (TIFFReadScanline(tif, image->data() + (size_t)r * row_bytes, r, 0) != 1) return false;
  TIFFClose(tif);
  return true;
}

int main(int argc, char** argv) {
  const bool library = argc == 3 && strcmp(argv[1], "library") == 0;
  if (argc != 3 || (!library && strcmp(argv[1], "reader") != 0)) {
    fprintf(stderr, "usage: camera_read library|reader IMAGE.jpg\n");
    return 2;
  }
  std::vector<unsigned char> image;
  if (!(library ? library_decode(argv[2], &image) : reader_decode(argv[2], &image))) return 2;
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 4096) sum += image[i];
  printf("%llu\n", (unsigned long long)sum);
  return 0;
}
