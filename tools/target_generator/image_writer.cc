// Image file writers. PGM files of more than 8 bits store two bytes per
// sample, most significant first, as the format prescribes; raw files hold
// 8-bit samples only.
#include "target_generator/image_writer.h"

#include "target_generator/camera_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// Stores a ScanImage in the format chosen in ImageFileOptions. write_image picks the writer: TIFF
// goes through libtiff one scanline at a time, PGM and raw share write_bytes, which puts a text
// header or a run of zeros before the pixels, and PNG and JPEG go to the camera writers. Pixel
// values are stored as they come; min_is_white changes only the TIFF tag that tells readers how to
// interpret them. Failures come back as text, and an empty string means success.
static std::string write_tiff(const std::string& path, const ScanImage& img,
                              const ImageFileOptions& opt) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return "cannot create " + path;
  uint16_t compression = COMPRESSION_NONE;
  if (opt.compression == TiffCompression::lzw) compression = COMPRESSION_LZW;
  if (opt.compression == TiffCompression::deflate) compression = COMPRESSION_ADOBE_DEFLATE;
  if (opt.compression == TiffCompression::packbits) compression = COMPRESSION_PACKBITS;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(img.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(img.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(img.bits));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(SAMPLEFORMAT_UINT));
  // The codec has to be known before the first scanline is written.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(
      tif, TIFFTAG_PHOTOMETRIC,
      static_cast<uint16_t>(opt.min_is_white ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(RESUNIT_INCH));
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(opt.ppi_x));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(opt.ppi_y));
  // The strip height follows from this: a row of 1000 16-bit samples takes 2000 bytes, giving
  // 65536 / 2000 = 32 rows per strip. A row longer than 65536 bytes would give 0, which is raised
  // to 1.
  const size_t bytes = img.bits > 8 ? 2 : 1;
  // Strips of about 64 kB: large enough for the compressors to work well.
  const uint32_t rows_per_strip = std::max<uint32_t>(1, 65536 / (img.width * bytes));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, rows_per_strip));
  TIFFSetField(tif, TIFFTAG_SOFTWARE, "mtf-target");
  std::vector<unsigned char> row(static_cast<size_t>(img.width) * bytes);
  std::string error;
  for (int r = 0; r < img.height && error.empty(); ++r) {
    for (int c = 0; c < img.width; ++c) {
      uint16_t v = img.at(c, r);
      if (bytes == 1)
        row[c] = static_cast<unsigned char>(v);
      else
        std::memcpy(&row[2 * static_cast<size_t>(c)], &v, 2);  // native order, as libtiff expects
    }
    // Rows go in rising order, as compressed strips cannot be written at random. The first failure
    // ends the loop through error, and the file is still closed.
    if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(r), 0) < 0)
      error = "cannot write row " + std::to_string(r) + " of " + path;
  }
  TIFFClose(tif);
  return error;
}

static std::string write_bytes(const std::string& path, const ScanImage& img,
                               const std::string& header, size_t zero_bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return "cannot create " + path + ": " + strerror(errno);
  // From here on ok guards each write, so nothing more is written after a failure, while fclose
  // runs in either case.
  bool ok = fwrite(header.data(), 1, header.size(), f) == header.size();
  for (size_t i = 0; ok && i < zero_bytes; ++i) ok = fputc(0, f) != EOF;
  std::vector<unsigned char> out;
  // Two bytes per sample is the upper bound, so push_back never reallocates.
  out.reserve(img.value.size() * 2);
  for (uint16_t v : img.value) {
    if (img.bits > 8) out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v & 0xff));
  }
  ok = ok && fwrite(out.data(), 1, out.size(), f) == out.size();
  if (fclose(f) != 0) ok = false;
  return ok ? "" : "cannot write " + path;
}

std::string write_image(const std::string& path, const ScanImage& img,
                        const ImageFileOptions& opt) {
  switch (opt.format) {
    case ImageFormat::tiff:
      return write_tiff(path, img, opt);
    case ImageFormat::pgm: {
      // A PGM reader expects two bytes per sample once the stated maximum exceeds 255, so
      // max_value() must agree with the bits > 8 test in write_bytes.
      std::string header = "P5\n# mtf-target\n" + std::to_string(img.width) + " " +
                           std::to_string(img.height) + "\n" + std::to_string(img.max_value()) +
                           "\n";
      return write_bytes(path, img, header, 0);
    }
    case ImageFormat::raw:
      if (img.bits != 8) return "raw images hold 8-bit samples only";
      return write_bytes(path, img, "", static_cast<size_t>(opt.raw_header));
    case ImageFormat::png:
      return write_png(path, img, opt.ppi_x, opt.ppi_y);
    case ImageFormat::jpeg:
      return write_jpeg(path, img, opt.ppi_x, opt.ppi_y, opt.jpeg_quality);
  }
  // Reached only if format holds a value outside the enumeration.
  return "unknown image format";
}
