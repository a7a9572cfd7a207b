// Opening the image file and deciding its kind: TIFF through libtiff, binary
// PGM by its header, raw with the operator's geometry; and the checks that
// refuse images the measurement cannot use.
#include "driver/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/input_file.h"
#include "base/mtfexit.h"
#include "base/report_output.h"
#include "base/run_state.h"
#include "driver/answers.h"
#include "image/image_budget.h"
#include "image/image_opener.h"
#include "image/image_sides.h"
#include "image/pgm_header.h"
#include "image/tiff_format.h"

// A name whose last "." begins ".pgm" or ".PGM" is not tried as TIFF.
static bool named_pgm(const char* name) {
  const char* last_dot = strrchr(name, '.');
  if (!last_dot) return false;
  return strstr(name, ".pgm") == last_dot || strstr(name, ".PGM") == last_dot;
}

// An image the measurement cannot use: the reason on both outputs, status -1.
[[noreturn]] static void refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void refuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  std::vector<char> text((size_t)vsnprintf(nullptr, 0, format, args) + 1);
  vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  va_end(args);
  report_printf("%s", text.data());
  mtfexit(-1);
}

static void use_pgm_header(const char* name, const PgmHeader& h) {
  if (h.maxval > 255)
    refuse(
        "ERROR: %s: PGM with maximum gray value %ld; only 8-bit PGM images (maximum 255) "
        "can be measured.\n",
        name, h.maxval);
  rs.g_scan_cols = (unsigned)h.cols;
  rs.g_scan_rows = (unsigned)h.rows;
  rs.g_bps = 8;
  rs.g_scan_header = (unsigned)h.data_offset;
  rs.g_pgm = 1;
  rs.g_photometric = 1;
}

bool open_image_file(const char* name, TIFF** tif) {
  rs.g_pgm = 0;
  rs.g_scan_header = 0;
  // Said as a file that cannot be opened: any open below could wait.
  if (special_file(name)) {
    fprintf(stderr, "\nCould not open %s\n", name);
    fprintf(stderr, "%s\n\n", kNotRegularFile);
    return false;
  }
  std::string refusal;
  *tif = open_through_image_opener(name, kMaxImageSide, &refusal);
  if (!refusal.empty()) refuse("ERROR: %s.\n", refusal.c_str());
  if (*tif) return true;
  // "m": read through a buffer instead of mapping the file, so the whole
  // file never counts toward the program's memory beside the working image.
  if (!named_pgm(name)) *tif = TIFFOpen(name, "rm");
  if (*tif) return true;

  PgmHeader header;
  const bool pgm = read_pgm_header(name, &header);
  int fd = open(name, O_RDONLY);
  int error = errno;
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    fd = -1;
    error = EISDIR;
  }
  if (fd < 0) {
    fprintf(stderr, "\nCould not open %s\n", name);
    fprintf(stderr, "%s\n\n", strerror(error));
    return false;
  }
  rs.g_scan_image_file_id = fd;
  if (pgm) use_pgm_header(name, header);
  return true;
}

// The TIFF checks in their fixed order, then the ones that keep colour,
// palette and tiled images away from the strip reader, and rows shorter than
// the sample size says (an absent BitsPerSample tag is taken as 8 here, while
// libtiff decodes such a file with 1 bit per sample).
static void check_tiff(const char* name, TIFF* tif) {
  record_tiff_format(tif);
  const unsigned width = rs.g_scan_cols;
  const int bps = rs.g_bps, photometric = rs.g_photometric;
  uint16_t compression = COMPRESSION_NONE, sample_format = SAMPLEFORMAT_UINT, samples = 1;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_NONE && compression != COMPRESSION_LZW &&
      compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_PACKBITS) {
    report_printf("ERROR: B/W or Lossy Compressed Data. Compression type = %d\n", compression);
    mtfexit(-1);
  }
  TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &sample_format);
  if (sample_format != SAMPLEFORMAT_UINT) {
    report_printf("ERROR: Signed or float imagery. SampleFormat = %d\n", sample_format);
    mtfexit(-1);
  }
  if (bps != 8 && bps != 16) {
    report_printf("ERROR: Cannot handle %d BitsPerPixel TIFF format. Try 8 or 16.\n", bps);
    mtfexit(-1);
  }
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  if (samples != 1)
    refuse("ERROR: %s has %d samples per pixel; convert it to a gray image first.\n", name,
           samples);
  if (photometric > PHOTOMETRIC_MINISBLACK)
    refuse(
        "ERROR: %s is a colour or palette image (PhotometricInterpretation = %d); convert "
        "it to a gray image first.\n",
        name, photometric);
  if (TIFFIsTiled(tif))
    refuse("ERROR: %s is a tiled TIFF; save it without tiles (in strips) and try again.\n", name);
  const long long row_bytes = (long long)TIFFScanlineSize(tif);
  const long long needed = (long long)width * (bps / 8);
  if (row_bytes < needed)
    refuse(
        "ERROR: %s: its rows hold %lld bytes, but %u pixels of %d bits need %lld; the file's "
        "tags do not agree.\n",
        name, row_bytes, width, bps, needed);
}

static void ask_raw_geometry() {
  fputs("Image file is not in TIFF or PGM format\n", stderr);
  fputs("Enter image header bytes, pixel width, pixel height:\t", stderr);
  static const char kWhat[] = "the raw image geometry";
  unsigned* const fields[3] = {&rs.g_scan_header, &rs.g_scan_cols, &rs.g_scan_rows};
  for (unsigned* field : fields) {
    skip_to_digit(kWhat);
    read_unsigned(field, kWhat);
  }
  rs.g_bps = 8;
  rs.g_photometric = 1;
}

void read_image_format(const char* name, TIFF* tif) {
  if (tif)
    check_tiff(name, tif);
  else if (!rs.g_pgm)
    ask_raw_geometry();
  if (!image_sides_fit(rs.g_scan_cols, rs.g_scan_rows))
    refuse(
        "ERROR: %s: an image of %u x %u pixels cannot be measured; width and height must "
        "be 1 to %u pixels.\n",
        name, rs.g_scan_cols, rs.g_scan_rows, kMaxImageSide);
  // A compressed TIFF is held to what its bytes can decode to; a plain file
  // cut short is read up to its first missing row, which says so.
  uint16_t compression = COMPRESSION_NONE;
  if (tif) TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const std::string over =
      compression != COMPRESSION_NONE
          ? tiff_budget_refusal(tif, rs.g_scan_cols, rs.g_scan_rows)
          : pixel_cap_refusal(rs.g_scan_cols, rs.g_scan_rows);
  if (!over.empty()) refuse("ERROR: %s: %s.\n", name, over.c_str());
  record_sample_size();
}
