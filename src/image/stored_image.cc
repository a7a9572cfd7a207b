// Reading the stored image whole: TIFF through libtiff, PGM by its header,
// raw by the geometry the caller gives.
#include "image/stored_image.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// Stores one file row as gray values, lighter larger.
static void store_row(const unsigned char* from, int bits, bool min_is_white, unsigned cols,
                      uint16_t* to) {
  if (bits == 8)
    for (unsigned c = 0; c < cols; ++c) to[c] = from[c];
  else if ((const void*)from != (const void*)to)
    memcpy(to, from, (size_t)cols * 2);
  if (min_is_white)
    for (unsigned c = 0; c < cols; ++c) to[c] = (uint16_t)(((1u << bits) - 1) - to[c]);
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
  out->gray.resize((size_t)w * h);
  // Strips are decoded on several threads, 16-bit rows straight into place;
  // those that fail are read again row by row, in order within each strip.
  const size_t row_bytes = (size_t)line;
  RowSink sink;
  if (bps == 16 && row_bytes == (size_t)w * 2)
    sink.in_place = [&](uint32_t first, uint32_t) {
      return (unsigned char*)&out->gray[(size_t)first * w];
    };
  sink.place = [&](unsigned char* rows, uint32_t first, uint32_t count) {
    for (uint32_t r = 0; r < count; ++r)
      store_row(rows + r * row_bytes, bps, out->min_is_white, w, &out->gray[(size_t)(first + r) * w]);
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
      store_row(buf.data(), bps, out->min_is_white, w, &out->gray[(size_t)r * w]);
    }
  return true;
}

// Reads rows * cols samples of `bytes` each (16-bit most significant first)
// from offset on.
static bool read_samples(const std::string& path, long offset, int bytes, StoredImage* out,
                         std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path.c_str(), "rb"), fclose);
  if (!f) return fail(error, path, std::string("cannot open: ") + strerror(errno));
  if (fseek(f.get(), offset, SEEK_SET) != 0) return fail(error, path, "shorter than its header");
  const size_t row_bytes = (size_t)out->cols * bytes;
  std::vector<unsigned char> buf(row_bytes);
  out->gray.resize((size_t)out->cols * out->rows);
  for (unsigned r = 0; r < out->rows; ++r) {
    if (fread(buf.data(), 1, row_bytes, f.get()) != row_bytes)
      return fail(error, path, "shorter than its " + std::to_string(out->rows) + " rows");
    uint16_t* to = &out->gray[(size_t)r * out->cols];
    for (unsigned c = 0; c < out->cols; ++c)
      to[c] = bytes == 1 ? buf[c] : (uint16_t)(buf[2 * c] << 8 | buf[2 * c + 1]);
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
