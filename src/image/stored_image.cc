// Reading the stored image whole: TIFF through libtiff, PGM by its header,
// raw by the geometry the caller gives; files that hold their samples ready
// to use are mapped instead.
#include "image/stored_image.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/image_memory.h"
#include "base/work_crew.h"
#include "image/image_opener.h"
#include "image/image_budget.h"
#include "image/image_sides.h"
#include "image/pgm_header.h"
#include "image/stored_resolution.h"
#include "image/strip_decoding.h"

static bool fail(std::string* error, const std::string& path, const std::string& why) {
  *error = path + ": " + why;
  return false;
}

static const std::string kSidesRange = "1.." + std::to_string(kMaxImageSide) + " pixels";

unsigned char* StoredImage::allocate() {
  const size_t row_bytes = (size_t)cols * (bits / 8);
  unsigned char* p = static_cast<unsigned char*>(map_image_memory(row_bytes * rows));
  if (!p) throw std::bad_alloc();
  memory_ = std::shared_ptr<const void>(p, [](const void* q) { release_image_memory((void*)q); });
  file_ = FileMapping();
  rows_.resize(rows);
  mapped_ = false;
  for (unsigned r = 0; r < rows; ++r) rows_[r] = p + r * row_bytes;
  return p;
}

void StoredImage::view(const FileMapping& file, std::vector<const unsigned char*> rows) {
  memory_ = file.keep;
  file_ = file;
  rows_ = std::move(rows);
  mapped_ = true;
}

bool StoredImage::whole(std::string* why) const {
  size_t cut = 0;
  if (!mapped_ || file_.whole(&cut)) return true;
  // The first row, in file order, with a byte at or beyond the cut.
  const size_t row_bytes = (size_t)cols * (bits / 8);
  unsigned first = rows;
  size_t first_at = SIZE_MAX;
  for (unsigned r = 0; r < rows; ++r) {
    const size_t at = (size_t)(rows_[r] - file_.bytes);
    if (at + row_bytes > cut && at < first_at) first = r, first_at = at;
  }
  *why = "Bad data read on imageline " + std::to_string(first) +
         " (the file was cut short while it was read)";
  return false;
}

// Decodes every row of tif into the image's own memory, as the file stores
// them. Strips are decoded on several threads, straight into place when a
// file row is just its samples; those that fail are read again row by row,
// in order within each strip.
static bool decode_rows(TIFF* tif, const std::string& path, size_t row_bytes, StoredImage* out,
                        std::string* error) {
  const unsigned w = out->cols, h = out->rows;
  const size_t sample_row = (size_t)w * (out->bits / 8);
  unsigned char* gray = out->allocate();
  RowSink sink;
  if (row_bytes == sample_row)
    sink.in_place = [&](uint32_t first, uint32_t) { return gray + first * sample_row; };
  sink.place = [&](unsigned char* rows, uint32_t first, uint32_t count) {
    for (uint32_t r = 0; r < count; ++r) {
      unsigned char* to = gray + (first + r) * sample_row;
      if (rows + r * row_bytes != to) memcpy(to, rows + r * row_bytes, sample_row);
    }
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
      memcpy(gray + r * sample_row, buf.data(), sample_row);
    }
  return true;
}

// Views the rows of an uncompressed TIFF in the mapped file where its strips
// hold them as the image uses them: whole rows of bare samples, bits in
// their usual order, 16-bit ones in the machine's byte order and on even
// offsets. Every strip must lie within the file as it was mapped. False,
// with out untouched, for any other file: the decoder reads those.
static bool map_tiff_rows(TIFF* tif, const std::string& path, size_t row_bytes, StoredImage* out) {
  const unsigned h = out->rows;
  const size_t bytes = (size_t)out->bits / 8;
  uint16_t compression = COMPRESSION_NONE, fill = FILLORDER_MSB2LSB;
  uint32_t rows_per_strip = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fill);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  rows_per_strip = std::min(rows_per_strip, h);
  if (compression != COMPRESSION_NONE || fill != FILLORDER_MSB2LSB ||
      (bytes == 2 && TIFFIsByteSwapped(tif)) || row_bytes != out->cols * bytes ||
      rows_per_strip == 0 || TIFFNumberOfStrips(tif) != (h + rows_per_strip - 1) / rows_per_strip)
    return false;
  FileMapping file;
  std::string why;
  if (!map_file(path, &file, &why)) return false;
  std::vector<const unsigned char*> rows(h);
  for (uint32_t s = 0; s * rows_per_strip < h; ++s) {
    const uint32_t first = s * rows_per_strip, count = std::min(rows_per_strip, h - first);
    const uint64_t need = (uint64_t)count * row_bytes;
    int bad = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, s, &bad);
    if (bad) return false;
    const uint64_t stored = TIFFGetStrileByteCountWithErr(tif, s, &bad);
    if (bad || stored < need || offset > file.size || need > file.size - offset ||
        offset % bytes != 0)
      return false;
    for (uint32_t r = 0; r < count; ++r) rows[first + r] = file.bytes + offset + r * row_bytes;
  }
  out->view(file, std::move(rows));
  return true;
}

// Reads an open TIFF; `mappable` when tif reads the file at path itself
// (not a camera file decoded into memory).
static bool read_tiff(TIFF* tif, const std::string& path, bool mappable, StoredImage* out,
                      std::string* error) {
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
  const std::string over = tiff_budget_refusal(tif, w, h);
  if (!over.empty()) return fail(error, path, over);
  out->cols = w;
  out->rows = h;
  out->bits = bps;
  out->turn = photometric == PHOTOMETRIC_MINISWHITE ? (uint16_t)((1u << bps) - 1) : 0;
  const size_t row_bytes = (size_t)line;
  if (mappable && map_tiff_rows(tif, path, row_bytes, out)) return true;
  return decode_rows(tif, path, row_bytes, out, error);
}

// Views rows * cols 8-bit samples from offset on in the mapped file; false
// when it cannot be mapped or is too short (the reader then says which).
static bool map_samples(const std::string& path, size_t offset, StoredImage* out) {
  FileMapping file;
  std::string why;
  const size_t row_bytes = out->cols;
  if (!map_file(path, &file, &why) || offset > file.size ||
      (file.size - offset) / row_bytes < out->rows)
    return false;
  std::vector<const unsigned char*> rows(out->rows);
  for (unsigned r = 0; r < out->rows; ++r) rows[r] = file.bytes + offset + r * row_bytes;
  out->view(file, std::move(rows));
  return true;
}

// Reads rows * cols samples of `bytes` each (16-bit most significant first)
// from offset on in a file of file_bytes.
static bool read_samples(const std::string& path, long offset, int bytes, uint64_t file_bytes,
                         StoredImage* out, std::string* error) {
  const uint64_t held = file_bytes > (uint64_t)offset ? file_bytes - (uint64_t)offset : 0;
  const std::string over = budget_refusal(out->cols, out->rows,
                                          (uint64_t)out->cols * out->rows * (unsigned)bytes, held,
                                          StoredCoding::kPlain);
  if (!over.empty()) return fail(error, path, over);
  if (bytes == 1 && map_samples(path, (size_t)offset, out)) return true;
  std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path.c_str(), "rb"), fclose);
  if (!f) return fail(error, path, std::string("cannot open: ") + strerror(errno));
  if (fseek(f.get(), offset, SEEK_SET) != 0) return fail(error, path, "shorter than its header");
  const size_t row_bytes = (size_t)out->cols * bytes;
  std::vector<unsigned char> buf(bytes == 2 ? row_bytes : 0);
  unsigned char* gray = out->allocate();
  for (unsigned r = 0; r < out->rows; ++r) {
    unsigned char* into = bytes == 1 ? gray + (size_t)r * row_bytes : buf.data();
    if (fread(into, 1, row_bytes, f.get()) != row_bytes)
      return fail(error, path, "shorter than its " + std::to_string(out->rows) + " rows");
    if (bytes == 2) {
      uint16_t* to = (uint16_t*)(void*)(gray + (size_t)r * row_bytes);
      for (unsigned c = 0; c < out->cols; ++c) to[c] = (uint16_t)(buf[2 * c] << 8 | buf[2 * c + 1]);
    }
  }
  return true;
}

static bool named_pgm(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot != std::string::npos &&
         (path.compare(dot, 4, ".pgm") == 0 || path.compare(dot, 4, ".PGM") == 0);
}

static bool read_any_image(const std::string& path, const RawGeometry* raw, StoredImage* out,
                           std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail(error, path, strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail(error, path, "is a folder");
  if (!S_ISREG(st.st_mode)) return fail(error, path, "is not a regular file");
  if (raw) {
    if (!image_sides_fit(raw->cols, raw->rows))
      return fail(error, path, "raw size outside " + kSidesRange);
    out->cols = raw->cols;
    out->rows = raw->rows;
    return read_samples(path, (long)raw->header, 1, (uint64_t)st.st_size, out, error);
  }
  // A companion's reader of camera files comes first, as for the measurement.
  std::string why;
  std::unique_ptr<TIFF, void (*)(TIFF*)> opened(
      open_through_image_opener(path.c_str(), kMaxImageSide, &why), TIFFClose);
  if (opened) return read_tiff(opened.get(), path, false, out, error);
  if (!why.empty()) {
    *error = why;
    return false;
  }
  if (!named_pgm(path)) {
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "rm"), TIFFClose);
    if (tif) {
      // A scan's tags; a camera file's resolution is for printing, not of the scene.
      stored_resolution(tif.get(), &out->ppi_x, &out->ppi_y);
      return read_tiff(tif.get(), path, true, out, error);
    }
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
  return read_samples(path, h.data_offset, out->bits / 8, (uint64_t)st.st_size, out, error);
}

bool read_stored_image(const std::string& path, const RawGeometry* raw, StoredImage* out,
                       std::string* error) {
  *out = StoredImage();
  try {
    return read_any_image(path, raw, out, error);
  } catch (const std::bad_alloc&) {
    const std::string size = std::to_string(out->cols) + " x " + std::to_string(out->rows);
    *out = StoredImage();
    return fail(error, path, "not enough memory for an image of " + size + " pixels");
  }
}
