// Image loading: the row reader for TIFF, PGM and raw files with the
// polarity inversion, the upright working image, the diagnostic copy and the
// outer corners carried into the working frame.
#include "image/image_loading.h"

#include <tiffio.h>
#include <unistd.h>

#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/mtfexit.h"
#include "base/run_state.h"
#include "image/scan_turn.h"

static constexpr unsigned kMaxScanSide = 32767;  // row and column indices are 16-bit signed

void check_scan_size(const char* image_filename) {
  if (rs.g_scan_cols == 0 || rs.g_scan_rows == 0 || rs.g_scan_cols > kMaxScanSide ||
      rs.g_scan_rows > kMaxScanSide) {
    fprintf(stderr,
            "\nmtf: %s: an image of %u x %u pixels is not supported (1 to %u columns and rows)\n\n",
            image_filename, rs.g_scan_cols, rs.g_scan_rows, kMaxScanSide);
    mtfexit(-1);
  }
}

void diagnostic_image_name(const char* image_filename, char* name, int size) {
  const char* slash = strrchr(image_filename, '/');
  const char* base = slash ? slash + 1 : image_filename;
  const size_t stem = strcspn(base, ".");
  snprintf(name, (size_t)size, "%.*s_box.tif", (int)(stem < 8 ? stem : 8), base);
}

int raw_readscanline(unsigned char* buf, short row) {
  if (row < 0 || (unsigned)row >= rs.g_scan_rows || rs.g_bytes_per_pixel != 1 ||
      rs.g_scan_image_file_id <= 0)
    return -1;
  const off_t offset = (off_t)rs.g_scan_header + (off_t)row * (off_t)rs.g_scan_cols;
  if (lseek(rs.g_scan_image_file_id, offset, SEEK_SET) != offset) return -1;
  size_t got = 0;
  while (got < rs.g_scan_cols) {
    const ssize_t n = read(rs.g_scan_image_file_id, buf + got, rs.g_scan_cols - got);
    if (n <= 0) return -1;
    got += (size_t)n;
  }
  return 0;
}

// Values are turned so that larger is lighter: the file's own convention
// (minimum is white) and option f each flip it once.
static bool invert_values() { return (rs.g_reversepolarity != 0) != (rs.g_photometric == 0); }

[[noreturn]] static void too_many_bytes_per_pixel() {
  fprintf(stderr, "\nCannot handle more than 2 bytes per pixel!!\n\n");
  mtfexit(-1);
}

// Reads one TIFF row. The decoders of compressed strips cannot skip rows, so
// a row further down a strip is reached by decoding the rows before it: from
// where the last read stopped when that is in the same strip, otherwise from
// the strip's first row.
static int read_tiff_row(TIFF* tif, unsigned char* buf, short row) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_NONE && row >= 0 && (unsigned)row < rs.g_scan_rows) {
    uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    const uint32_t target = (uint32_t)row;
    uint32_t from = rows_per_strip ? target - target % rows_per_strip : 0;
    const uint32_t next = TIFFCurrentRow(tif);
    if (TIFFCurrentStrip(tif) == TIFFComputeStrip(tif, target, 0) && next > from && next <= target)
      from = next;
    for (uint32_t r = from; r < target; r++)
      if (TIFFReadScanline(tif, buf, r, 0) != 1) return -1;
  }
  return TIFFReadScanline(tif, buf, (uint32_t)row, 0) == 1 ? 0 : -1;
}

void read_scan_line(TIFF* tif, unsigned char* buf, short row) {
  const int status = tif ? read_tiff_row(tif, buf, row) : raw_readscanline(buf, row);
  if (status != 0) {
    fprintf(stderr, "\nBad data read on imageline %d\n\n", row);
    mtfexit(-1);
  }
  if (!invert_values()) return;
  if (rs.g_bytes_per_pixel == 1) {
    const unsigned char max = (unsigned char)rs.g_max_pixel_value;
    for (unsigned x = 0; x < rs.g_scan_cols; x++) buf[x] = (unsigned char)(max - buf[x]);
  } else if (rs.g_bytes_per_pixel == 2) {
    unsigned short* samples = (unsigned short*)buf;
    const unsigned short max = (unsigned short)rs.g_max_pixel_value;
    for (unsigned x = 0; x < rs.g_scan_cols; x++) samples[x] = (unsigned short)(max - samples[x]);
  } else {
    too_many_bytes_per_pixel();
  }
}

// calloc of count * size bytes, refusing products that do not fit.
static void* checked_calloc(size_t count, size_t size) {
  size_t bytes;
  if (count == 0 || size == 0 || __builtin_mul_overflow(count, size, &bytes)) return nullptr;
  return calloc(bytes, 1);
}

static void open_diagnostic_image(const char* image_filename) {
  diagnostic_image_name(image_filename, rs.g_debug_file_name, sizeof rs.g_debug_file_name);
  fprintf(stderr, "\n\nDiagnostic output image:  %s\n\n", rs.g_debug_file_name);
  rs.dtif = TIFFOpen(rs.g_debug_file_name, "w");
  if (!rs.dtif) {
    fprintf(stderr, "Could not create %s - try running without 'd' option\n", rs.g_debug_file_name);
    mtfexit(-1);
  }
}

size_t file_row_bytes(TIFF* tif) {
  if (rs.g_scan_image_file_id != 0 || !tif) return rs.g_scan_cols;
  const tmsize_t size = TIFFScanlineSize(tif);
  return (size > 0 && size <= 0x7fffffff) ? (size_t)size : 0;
}

// Index in the working image of the window pixel (x, y) under the code.
static ptrdiff_t working_index(short orientation, long x, long y, long W, long H) {
  long col, row;
  turn_scan_point<long>(orientation, x, y, W - 1, H - 1, &col, &row);
  const long working_width = (orientation == 0 || orientation == 2) ? H : W;
  return (ptrdiff_t)row * working_width + col;
}

// Copies one window row into the working image. Along a scan row the turned
// position moves by a fixed step, so only its start is mapped.
template <typename Sample>
static void copy_row(const Sample* from, Sample* image, long W, ptrdiff_t start, ptrdiff_t step) {
  if (step == 1) {
    memcpy(image + start, from, (size_t)W * sizeof(Sample));
    return;
  }
  Sample* to = image + start;
  for (long x = 0; x < W; x++, to += step) *to = from[x];
}

// Copies the window of the file into the working image, turned by the code.
static void load_rows(TIFF* tif, unsigned char* row_buf, short orientation) {
  const long W = rs.g_input_width, H = rs.g_input_height;
  assert(rs.g_input_row_start >= 0 && rs.g_input_column_start >= 0 && W >= 1 && H >= 1 &&
         rs.g_input_last_row - rs.g_input_row_start == H - 1 &&
         rs.g_input_last_column - rs.g_input_column_start == W - 1 &&
         (unsigned long)(rs.g_input_column_start + W) <= rs.g_scan_cols &&
         (unsigned long)(rs.g_input_row_start + H) <= rs.g_scan_rows);
  const ptrdiff_t step =
      W > 1 ? working_index(orientation, 1, 0, W, H) - working_index(orientation, 0, 0, W, H) : 1;
  for (long y = rs.g_input_row_start; y <= rs.g_input_last_row; y++) {
    read_scan_line(tif, row_buf, (short)y);
    const ptrdiff_t start = working_index(orientation, 0, y - rs.g_input_row_start, W, H);
    if (rs.g_bytes_per_pixel == 1)
      copy_row(row_buf + rs.g_input_column_start, (unsigned char*)rs.g_image_array, W, start, step);
    else
      copy_row((const unsigned short*)row_buf + rs.g_input_column_start,
               (unsigned short*)rs.g_image_array, W, start, step);
  }
}

// Carries the four outer corners into the working frame and renames them
// after their place there.
static void turn_outer_corners(short orientation) {
  const float C = (float)rs.g_scan_cols - 1, R = (float)rs.g_scan_rows - 1;
  float ulx, uly, urx, ury, llx, lly, lrx, lry;
  turn_scan_point<float>(orientation, rs.g_test_pattern_xul, rs.g_test_pattern_yul, C, R, &ulx,
                         &uly);
  turn_scan_point<float>(orientation, rs.g_test_pattern_xur, rs.g_test_pattern_yur, C, R, &urx,
                         &ury);
  turn_scan_point<float>(orientation, rs.g_test_pattern_xll, rs.g_test_pattern_yll, C, R, &llx,
                         &lly);
  turn_scan_point<float>(orientation, rs.g_test_pattern_xlr, rs.g_test_pattern_ylr, C, R, &lrx,
                         &lry);
  // Old corner that becomes the new UL, UR, LR, LL under each code.
  struct Corner {
    float x, y;
  };
  const Corner ul{ulx, uly}, ur{urx, ury}, ll{llx, lly}, lr{lrx, lry};
  Corner nul = ul, nur = ur, nlr = lr, nll = ll;
  switch (orientation) {
    case 0:
      nul = ll, nur = ul, nlr = ur, nll = lr;
      break;
    case 1:
      nul = lr, nur = ll, nlr = ul, nll = ur;
      break;
    case 2:
      nul = ur, nur = lr, nlr = ll, nll = ul;
      break;
    default:
      break;
  }
  rs.g_test_pattern_xul = nul.x, rs.g_test_pattern_yul = nul.y;
  rs.g_test_pattern_xur = nur.x, rs.g_test_pattern_yur = nur.y;
  rs.g_test_pattern_xlr = nlr.x, rs.g_test_pattern_ylr = nlr.y;
  rs.g_test_pattern_xll = nll.x, rs.g_test_pattern_yll = nll.y;
}

// The 8-bit diagnostic copy; 0, 254 and 255 are kept free for the marks.
static void fill_diagnostic_copy() {
  const size_t n = (size_t)rs.g_scan_cols * rs.g_scan_rows;
  const int shift = rs.g_bps > 8 ? rs.g_bps - 8 : 0;
  for (size_t i = 0; i < n; i++) {
    const unsigned v = (rs.g_bytes_per_pixel == 2) ? ((const unsigned short*)rs.g_image_array)[i]
                                                   : ((const unsigned char*)rs.g_image_array)[i];
    unsigned char c = (unsigned char)(v >> shift);
    if (c == 0)
      c = 1;
    else if (c == 254)
      c = 252;
    else if (c == 255)
      c = 253;
    rs.g_image_array_modified[i] = c;
  }
}

void read_in_image(TIFF* tif, short orientation, const char* image_filename) {
  check_scan_size(image_filename);
  if (rs.g_debug) open_diagnostic_image(image_filename);

  const size_t row_bytes = file_row_bytes(tif);
  unsigned char* row_buf = (unsigned char*)checked_calloc(row_bytes, 1);
  if (!row_buf) {
    fprintf(stderr, "\nCan't allocate memory for scanline buffer\n\n");
    mtfexit(-1);
  }
  rs.g_row_mem = (int)row_bytes;

  // Room for the file rows as read, and never less than one sample per pixel.
  const size_t sample_bytes = (rs.g_bytes_per_pixel == 2) ? 2 : 1;
  size_t image_row_bytes = (size_t)rs.g_scan_cols * sample_bytes;
  if (row_bytes > image_row_bytes) image_row_bytes = row_bytes;
  rs.g_image_array = checked_calloc(image_row_bytes, rs.g_scan_rows);
  if (!rs.g_image_array) {
    fprintf(stderr, "\nCan't allocate memory for image array\n\n");
    mtfexit(-1);
  }
  if (rs.g_debug) {
    rs.g_image_array_modified = (unsigned char*)checked_calloc(rs.g_scan_rows, rs.g_scan_cols);
    if (!rs.g_image_array_modified) {
      fprintf(stderr, "\n%s%s\n", "Can't allocate memory for",
              " debug image array - try running with debug off");
      mtfexit(-1);
    }
  }
  if (orientation < 0 || orientation > 3) {
    fprintf(stderr, "\nUnknown rotation!!\n\n");
    mtfexit(-1);
  }
  if (rs.g_bytes_per_pixel != 1 && rs.g_bytes_per_pixel != 2) too_many_bytes_per_pixel();

  load_rows(tif, row_buf, orientation);
  const bool turned = orientation == 0 || orientation == 2;
  rs.g_total_image_width = turned ? rs.g_scan_rows : rs.g_scan_cols;
  rs.g_total_image_height = turned ? rs.g_scan_cols : rs.g_scan_rows;
  turn_outer_corners(orientation);
  if (rs.g_debug) fill_diagnostic_copy();
  free(row_buf);
}
