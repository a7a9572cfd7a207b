// Image loading: the row reader for TIFF, PGM and raw files with the
// polarity inversion, the upright working image (TIFF strips decoded on
// several threads, in blocks of rows turned into place), the diagnostic copy
// and the outer corners carried into the working frame.
#include "image/image_loading.h"

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/mtfexit.h"
#include "base/run_state.h"
#include "base/image_memory.h"
#include "base/work_crew.h"
#include "image/image_sides.h"
#include "image/quarter_turn.h"
#include "image/scan_turn.h"
#include "image/strip_decoding.h"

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

// Turns the values of n samples so that larger is lighter.
template <typename Sample>
static void invert_samples(Sample* samples, size_t n) {
  const Sample max = (Sample)rs.g_max_pixel_value;
  for (size_t i = 0; i < n; i++) samples[i] = (Sample)(max - samples[i]);
}

static void invert_row(unsigned char* buf) {
  if (rs.g_bytes_per_pixel == 1)
    invert_samples(buf, rs.g_scan_cols);
  else if (rs.g_bytes_per_pixel == 2)
    invert_samples((unsigned short*)buf, rs.g_scan_cols);
  else
    too_many_bytes_per_pixel();
}

void read_scan_line(TIFF* tif, unsigned char* buf, short row) {
  const int status = tif ? read_tiff_row(tif, buf, row) : raw_readscanline(buf, row);
  if (status != 0) {
    fprintf(stderr, "\nBad data read on imageline %d\n\n", row);
    mtfexit(-1);
  }
  if (invert_values()) invert_row(buf);
}

size_t file_row_bytes(TIFF* tif) {
  if (rs.g_scan_image_file_id != 0 || !tif) return rs.g_scan_cols;
  const tmsize_t size = TIFFScanlineSize(tif);
  return (size > 0 && size <= 0x7fffffff) ? (size_t)size : 0;
}

// True when `name` is the scan being read (same device and inode), as it is
// when an earlier diagnostic image is measured again.
static bool is_the_scan(const char* name, TIFF* tif) {
  const int fd = tif ? TIFFFileno(tif) : rs.g_scan_image_file_id;
  struct stat scan, other;
  return fstat(fd, &scan) == 0 && stat(name, &other) == 0 && scan.st_dev == other.st_dev &&
         scan.st_ino == other.st_ino;
}

// Opening the diagnostic image truncates it, so it is never opened over the
// scan: false when the run must go on without it.
static bool open_diagnostic_image(const char* image_filename, TIFF* tif) {
  diagnostic_image_name(image_filename, rs.g_debug_file_name, sizeof rs.g_debug_file_name);
  if (is_the_scan(rs.g_debug_file_name, tif)) {
    fprintf(stderr,
            "\n\nmtf: The diagnostic image %s would replace the image being measured; "
            "measuring without it.\n\n",
            rs.g_debug_file_name);
    return false;
  }
  fprintf(stderr, "\n\nDiagnostic output image:  %s\n\n", rs.g_debug_file_name);
  rs.dtif = TIFFOpen(rs.g_debug_file_name, "w");
  if (!rs.dtif) {
    fprintf(stderr, "Could not create %s - try running without 'd' option\n", rs.g_debug_file_name);
    mtfexit(-1);
  }
  return true;
}

// Places file rows first .. first + count - 1 (stride samples apart) into the
// working image, turned by the code. Rows already in their place (decoded
// there) are only turned within it.
template <typename Sample>
static void place_block(const Sample* rows, size_t stride, long first, long count,
                        short orientation) {
  const long W = rs.g_scan_cols, H = rs.g_scan_rows;
  Sample* image = (Sample*)rs.g_image_array;
  switch (orientation) {
    case 0:
    case 2:
      turn_rows_quarter(rows, stride, first, count, W, H, orientation == 0, image);
      break;
    case 1: {
      // Both the row order and the order within each row reverse.
      Sample* to = image + (size_t)(H - first - count) * W;
      if (rows == to) {
        std::reverse(to, to + (size_t)count * W);
        break;
      }
      for (long r = 0; r < count; r++)
        std::reverse_copy(rows + (size_t)r * stride, rows + (size_t)r * stride + W,
                          to + (size_t)(count - 1 - r) * W);
      break;
    }
    default: {
      Sample* to = image + (size_t)first * W;
      if (rows == to) break;
      for (long r = 0; r < count; r++)
        std::copy(rows + (size_t)r * stride, rows + (size_t)r * stride + W, to + (size_t)r * W);
      break;
    }
  }
}

static void place_rows(const unsigned char* rows, size_t row_bytes, long first, long count,
                       short orientation) {
  if (rs.g_bytes_per_pixel == 2)
    place_block((const unsigned short*)rows, row_bytes / 2, first, count, orientation);
  else
    place_block(rows, row_bytes, first, count, orientation);
}

// Rows read one at a time through read_scan_line, in blocks of kBlockRows.
static constexpr long kBlockRows = 64;

static void load_rows_one_by_one(TIFF* tif, long first, long end, short orientation,
                                 std::vector<unsigned char>& block) {
  const size_t row_bytes = (size_t)rs.g_row_mem;
  block.resize(row_bytes * (size_t)std::min(kBlockRows, end - first));
  for (long y = first; y < end; y += kBlockRows) {
    const long count = std::min(kBlockRows, end - y);
    for (long r = 0; r < count; r++)
      read_scan_line(tif, block.data() + (size_t)r * row_bytes, (short)(y + r));
    place_rows(block.data(), row_bytes, y, count, orientation);
  }
}

// Decodes the TIFF's strips on several threads, straight into the working
// image where the turn keeps a file row's samples together (upright or
// turned 180 degrees); strips that failed are read again one row at a time,
// which shows libtiff's messages and ends the program at the first bad row
// exactly as a reading in row order would.
static void load_strips(TIFF* tif, short orientation) {
  const size_t row_bytes = (size_t)rs.g_row_mem;
  const size_t sample_bytes = rs.g_bytes_per_pixel == 2 ? 2 : 1;
  const long W = rs.g_scan_cols, H = rs.g_scan_rows;
  const bool keeps_rows = orientation == 1 || orientation == 3;
  const bool invert = invert_values();
  RowSink sink;
  if (keeps_rows && row_bytes == (size_t)W * sample_bytes)
    sink.in_place = [&](uint32_t first, uint32_t count) {
      const long working_row = orientation == 3 ? (long)first : H - (long)first - (long)count;
      return (unsigned char*)rs.g_image_array + (size_t)working_row * row_bytes;
    };
  if (!keeps_rows)
    sink.row_multiple = (uint32_t)(sample_bytes == 2 ? kQuarterTurnSquare<unsigned short>
                                                     : kQuarterTurnSquare<unsigned char>);
  sink.place = [&](unsigned char* rows, uint32_t first, uint32_t count) {
    if (invert)
      for (uint32_t r = 0; r < count; r++) invert_row(rows + (size_t)r * row_bytes);
    place_rows(rows, row_bytes, first, count, orientation);
  };
  const std::vector<uint32_t> again = decode_strips(tif, thread_count(), sink);
  uint32_t rows_per_strip = (uint32_t)H;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  rows_per_strip = std::max(1u, std::min(rows_per_strip, (uint32_t)H));
  std::vector<unsigned char> block;
  for (const uint32_t s : again) {
    const long first = (long)s * rows_per_strip;
    load_rows_one_by_one(tif, first, std::min(H, first + (long)rows_per_strip), orientation, block);
  }
}

// Copies the scan into the working image, turned by the code.
static void load_rows(TIFF* tif, short orientation) {
  assert(rs.g_input_row_start == 0 && rs.g_input_column_start == 0 &&
         (unsigned long)rs.g_input_width == rs.g_scan_cols &&
         (unsigned long)rs.g_input_height == rs.g_scan_rows);
  if (tif) {
    load_strips(tif, orientation);
  } else {
    std::vector<unsigned char> block;
    load_rows_one_by_one(tif, 0, rs.g_scan_rows, orientation, block);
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

// Memory for rows x cols samples of sample_bytes each, refusing sizes that do
// not fit.
static void* image_memory(size_t rows, size_t cols, size_t sample_bytes) {
  size_t bytes;
  if (__builtin_mul_overflow(rows, cols, &bytes) ||
      __builtin_mul_overflow(bytes, sample_bytes, &bytes))
    return nullptr;
  return map_image_memory(bytes);
}

void read_in_image(TIFF* tif, short orientation, const char* image_filename) {
  assert(image_sides_fit(rs.g_scan_cols, rs.g_scan_rows));
  if (rs.g_debug && !open_diagnostic_image(image_filename, tif)) rs.g_debug = 0;

  const size_t row_bytes = file_row_bytes(tif);
  if (row_bytes == 0) {
    fprintf(stderr, "\nCan't allocate memory for scanline buffer\n\n");
    mtfexit(-1);
  }
  rs.g_row_mem = (int)row_bytes;

  // Every sample is written by the loader, so the memory's own zeros are
  // never filled in again.
  const size_t sample_bytes = (rs.g_bytes_per_pixel == 2) ? 2 : 1;
  rs.g_image_array = image_memory(rs.g_scan_rows, rs.g_scan_cols, sample_bytes);
  if (!rs.g_image_array) {
    fprintf(stderr, "\nCan't allocate memory for image array\n\n");
    mtfexit(-1);
  }
  if (rs.g_debug || rs.g_diagnostic_copy) {
    rs.g_image_array_modified = (unsigned char*)image_memory(rs.g_scan_rows, rs.g_scan_cols, 1);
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

  rs.g_orientation = orientation;
  load_rows(tif, orientation);
  const bool turned = orientation == 0 || orientation == 2;
  rs.g_total_image_width = turned ? rs.g_scan_rows : rs.g_scan_cols;
  rs.g_total_image_height = turned ? rs.g_scan_cols : rs.g_scan_rows;
  turn_outer_corners(orientation);
  if (rs.g_image_array_modified) fill_diagnostic_copy();
}
