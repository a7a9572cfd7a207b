// Reading the stored image whole: TIFF through libtiff, PGM by its header,
// raw by the geometry the caller gives.
#include "image/stored_image.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "base/work_crew.h"
#include "image/image_opener.h"
#include "image/image_sides.h"
#include "image/pgm_header.h"
#include "image/strip_decoding.h"

static bool fail(std::string* error, const std::string& path, const std::string& why) {
  *error = path + ": " + why;
  return false;
}

static const std::string kSidesRange = "1.." + std::to_string(kMaxImageSide) + " pixels";

// Stores one file row of samples as gray values, lighter larger; from may
// be to itself (rows decoded in place).
template <class Sample>
static void store_row(const unsigned char* from, bool min_is_white, unsigned cols, Sample* to) {
  if ((const void*)from != (const void*)to) memcpy(to, from, (size_t)cols * sizeof(Sample));
  if (min_is_white)
    for (unsigned c = 0; c < cols; ++c) to[c] = (Sample)(std::numeric_limits<Sample>::max() - to[c]);
}

// Decodes every row of tif into gray, out->cols x out->rows samples as wide
// as the file's. Strips are decoded on several threads, straight into place
// when a file row is just its samples; those that fail are read again row
// by row, in order within each strip.
template <class Sample>
static bool decode_rows(TIFF* tif, const std::string& path, size_t row_bytes, bool min_is_white,
                        unsigned w, unsigned h, Sample* gray, std::string* error) {
  RowSink sink;
  if (row_bytes == (size_t)w * sizeof(Sample))
    sink.in_place = [&](uint32_t first, uint32_t) { return (unsigned char*)&gray[(size_t)first * w]; };
  sink.place = [&](unsigned char* rows, uint32_t first, uint32_t count) {
    for (uint32_t r = 0; r < count; ++r)
      store_row(rows + r * row_bytes, min_is_white, w, &gray[(size_t)(first + r) * w]);
  };
  const std::vector<uint32_t> again = decode_strips(tif, thread_count(), sink);
  uint32_t rows_per_strip = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  rows_per_strip = std::max(1u, std::min(rows_per_strip, h));
  std::vector<unsigned char> buf(row_bytes);
  for (const uint32_t s : again)
    for (uint32_t r = s * rows_per_strip; r < h && r < (s + 1) * rows_per_strip; ++r) {
      if (TIFFReadScanline(tif, buf.data(), r, 0) < 0)
        return fail(error, path, "unreadable row " + std::to_string(r));
      store_row(buf.data(), min_is_white, w, &gray[(size_t)r * w]);
    }
  return true;
}

static bool read_tiff(TIFF* tif, const std::string& path, StoredImage* out, std::string* error) {
  uint32_t w = 0, h = 0;
  uint16_t bps = 8, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, format = SAMPLEFORMAT_UINT;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  if (!image_sides_fit(w, h)) return fail(error, path, "image size outside " + kSidesRange);
  if ((bps != 8 && bps != 16) || spp != 1 || format != SAMPLEFORMAT_UINT ||
      photometric > PHOTOMETRIC_MINISBLACK)
    return fail(error, path, "not a gray image of 8 or 16 bits per pixel");
  if (TIFFIsTiled(tif)) return fail(error, path, "tiled TIFF; save it in strips");
  const tmsize_t line = TIFFScanlineSize(tif);
  if (line < (tmsize_t)w * (bps / 8)) return fail(error, path, "rows shorter than their tags say");
  out->cols = w;
  out->rows = h;
  out->bits = bps;
  out->min_is_white = photometric == PHOTOMETRIC_MINISWHITE;
  out->allocate();
  const size_t row_bytes = (size_t)line;
  if (bps == 8)
    return decode_rows(tif, path, row_bytes, out->min_is_white, w, h, out->gray8.data(), error);
  return decode_rows(tif, path, row_bytes, out->min_is_white, w, h, out->gray16.data(), error);
}

// Reads rows * cols samples of `bytes` each (16-bit most significant first)
// from offset on.
static bool read_samples(const std::string& path, long offset, int bytes, StoredImage* out,
                         std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path.c_str(), "rb"), fclose);
  if (!f) return fail(error, path, std::string("cannot open: ") + strerror(errno));
  if (fseek(f.get(), offset, SEEK_SET) != 0) return fail(error, path, "shorter than its header");
  const size_t row_bytes = (size_t)out->cols * bytes;
  std::vector<unsigned char> buf(bytes == 2 ? row_bytes : 0);
  out->allocate();
  for (unsigned r = 0; r < out->rows; ++r) {
    const size_t first = (size_t)r * out->cols;
    unsigned char* into = bytes == 1 ? &out->gray8[first] : buf.data();
    if (fread(into, 1, row_bytes, f.get()) != row_bytes)
      return fail(error, path, "shorter than its " + std::to_string(out->rows) + " rows");
    if (bytes == 2)
      for (unsigned c = 0; c < out->cols; ++c)
        out->gray16[first + c] = (uint16_t)(buf[2 * c] << 8 | buf[2 * c + 1]);
  }
  return true;
}

static bool named_pgm(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot != std::string::npos &&
         (path.compare(dot, 4, ".pgm") == 0 || path.compare(dot, 4, ".PGM") == 0);
}

bool read_stored_image(const std::string& path, const RawGeometry* raw, StoredImage* out,
                       std::string* error) {
  *out = StoredImage();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail(error, path, strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail(error, path, "is a folder");
  if (raw) {
    if (!image_sides_fit(raw->cols, raw->rows))
      return fail(error, path, "raw size outside " + kSidesRange);
    out->cols = raw->cols;
    out->rows = raw->rows;
    return read_samples(path, (long)raw->header, 1, out, error);
  }
  // A companion's reader of camera files comes first, as for the measurement.
  std::string why;
  std::unique_ptr<TIFF, void (*)(TIFF*)> opened(
      open_through_image_opener(path.c_str(), kMaxImageSide, &why), TIFFClose);
  if (opened) return read_tiff(opened.get(), path, out, error);
  if (!why.empty()) {
    *error = why;
    return false;
  }
  if (!named_pgm(path)) {
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "rm"), TIFFClose);
    if (tif) return read_tiff(tif.get(), path, out, error);
  }
  PgmHeader h;
  if (!read_pgm_header(path.c_str(), &h))
    return fail(error, path, "neither TIFF nor PGM (give a raw image's geometry with --raw)");
  if (!image_sides_fit((unsigned)h.cols, (unsigned)h.rows) || h.cols > (long)kMaxImageSide ||
      h.rows > (long)kMaxImageSide || h.maxval < 1 || h.maxval > 65535)
    return fail(error, path, "PGM size or maximum gray value out of range");
  out->cols = (unsigned)h.cols;
  out->rows = (unsigned)h.rows;
  out->bits = h.maxval > 255 ? 16 : 8;
  return read_samples(path, h.data_offset, out->bits / 8, out, error);
}
