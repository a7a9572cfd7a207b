// JPEG decoding with libjpeg's scanline interface. libjpeg reports errors by
// calling error_exit, which here longjmps back; every libjpeg call sits in a
// function whose locals are plain data, and the vectors live in the caller.
#include "camera/jpeg_reader.h"

#include <jerror.h>
#include <jpeglib.h>  // after jpeg_reader.h, whose <cstdio> declares the FILE and size_t it needs

#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/input_file.h"
#include "camera/luminance.h"

namespace {

constexpr double kCmPerInch = 2.54;
// A real progressive file has about ten scans; a file of thousands only
// costs time (each scan passes over the whole coefficient array).
constexpr int kMaxScans = 1000;
constexpr JDIMENSION kBandRows = 16;  // colour rows decoded per call

struct JpegErrors {
  jpeg_error_mgr mgr;  // first, so the library's pointer is also ours
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged;  // the decoder warned of corrupt data and went on
};

void on_error_exit(j_common_ptr cinfo) {
  JpegErrors* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  cinfo->err->format_message(cinfo, e->message);
  longjmp(e->jump, 1);
}

// Level -1 is a warning of corrupt data (the stream was patched up); the
// other levels are trace messages.
void on_message(j_common_ptr cinfo, int level) {
  JpegErrors* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (level >= 0 || e->damaged) return;
  cinfo->err->format_message(cinfo, e->message);
  e->damaged = true;
}

void on_progress(j_common_ptr cinfo) {
  const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    JpegErrors* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    snprintf(e->message, sizeof e->message, "more than %d scans", kMaxScans);
    longjmp(e->jump, 1);
  }
}

enum class Header { kRead, kCmyk, kNot8Bit, kFailed };

// Starts the decoder on `file` and reads the header; gray files decode to
// gray, all others to RGB. This build of the library decodes 8-bit files only.
Header read_header(j_decompress_ptr cinfo, JpegErrors* errors, jpeg_progress_mgr* progress,
                   FILE* file) {
  if (setjmp(errors->jump))
    return errors->mgr.msg_code == JERR_BAD_PRECISION ? Header::kNot8Bit : Header::kFailed;
  jpeg_create_decompress(cinfo);
  cinfo->progress = progress;
  jpeg_stdio_src(cinfo, file);
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
    return Header::kCmyk;
  cinfo->out_color_space = cinfo->num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  return Header::kRead;
}

// A decoder with the error handling and the scan limit above; it stays
// where it was made, since the library keeps pointers into it.
struct Decoder {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  Decoder() {
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = on_error_exit;
    errors.mgr.emit_message = on_message;
    progress.progress_monitor = on_progress;
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  Header start(FILE* file) { return read_header(&cinfo, &errors, &progress, file); }
};

// Decodes into `gray`: a gray file straight into its rows, a colour file
// kBandRows rows at a time into `band` (3 x width x kBandRows bytes), then
// to luminance.
bool read_pixels(j_decompress_ptr cinfo, JpegErrors* errors, unsigned char* band,
                 unsigned char* gray) {
  if (setjmp(errors->jump)) return false;
  jpeg_start_decompress(cinfo);
  const JDIMENSION width = cinfo->output_width;
  const bool colour = cinfo->output_components == 3;
  JSAMPROW rows[kBandRows];
  while (cinfo->output_scanline < cinfo->output_height) {
    unsigned char* out = gray + (size_t)cinfo->output_scanline * width;
    const JDIMENSION left = cinfo->output_height - cinfo->output_scanline;
    const JDIMENSION count = left < kBandRows ? left : kBandRows;
    for (JDIMENSION i = 0; i < count; i++)
      rows[i] = colour ? band + (size_t)i * width * 3 : out + (size_t)i * width;
    const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, count);
    if (!colour) continue;
    for (JDIMENSION r = 0; r < got; r++) {
      const unsigned char* in = rows[r];
      unsigned char* g = out + (size_t)r * width;
      for (JDIMENSION x = 0; x < width; x++, in += 3)
        g[x] = (unsigned char)rec709_gray(in[0], in[1], in[2]);
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// The resolution of a JFIF header, pixels per inch; 0 when it gives only the
// pixel aspect (unit 0).
double jfif_ppi(UINT16 density, UINT8 unit) {
  if (unit == 1) return density;
  if (unit == 2) return density * kCmPerInch;
  return 0;
}

// The samples of every component's 8 x 8 blocks: each block of a
// Huffman-coded file takes at least one bit of it.
uint64_t coded_samples(j_decompress_ptr cinfo) {
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo->num_components; c++)
    blocks += (uint64_t)cinfo->comp_info[c].width_in_blocks * cinfo->comp_info[c].height_in_blocks;
  return blocks * 64;
}

// The decoder's memory for a w x h image: the coefficients of every
// component at full resolution (a progressive file holds them all), and
// room for its tables and row buffers. No real file needs more; a file
// that asks more is refused by the decoder instead of taking it.
void cap_decoder_memory(j_decompress_ptr cinfo) {
  constexpr long kTablesAndRows = 64L << 20;
  const uint64_t coefficients =
      (uint64_t)cinfo->image_width * cinfo->image_height * 2 * (unsigned)cinfo->num_components;
  cinfo->mem->max_memory_to_use =
      coefficients < (uint64_t)(LONG_MAX - kTablesAndRows) ? (long)coefficients + kTablesAndRows
                                                           : LONG_MAX;
}

}  // namespace

bool read_jpeg(FILE* file, const char* name, const CameraLimits& limits, CameraImage* image,
               std::string* error) {
  Decoder decoder;
  jpeg_decompress_struct& cinfo = decoder.cinfo;
  JpegErrors& errors = decoder.errors;
  const Header header = decoder.start(file);
  const std::string damaged = std::string(name) + ": the JPEG file is damaged or cut short (";
  bool ok = false;
  if (header == Header::kCmyk) {
    *error = std::string(name) +
             ": a CMYK JPEG cannot be measured; save the image as gray or RGB and try again";
  } else if (header == Header::kNot8Bit) {
    *error = std::string(name) + ": a JPEG of " + std::to_string(errors.mgr.msg_parm.i[0]) +
             " bits per sample cannot be measured; save the image with 8 bits and try again";
  } else if (header == Header::kFailed) {
    *error = damaged + errors.message + ")";
  } else if (camera_image_fits(cinfo.image_width, cinfo.image_height, coded_samples(&cinfo),
                               cinfo.arith_code ? StoredCoding::kUnbounded
                                                : StoredCoding::kHuffmanJpeg,
                               limits, "JPEG", name, error)) {
    cap_decoder_memory(&cinfo);
    image->width = cinfo.image_width;
    image->height = cinfo.image_height;
    image->bits = 8;
    image->ppi_x = jfif_ppi(cinfo.X_density, cinfo.density_unit);
    image->ppi_y = jfif_ppi(cinfo.Y_density, cinfo.density_unit);
    std::vector<unsigned char> band;
    try {
      image->pixels.assign((size_t)image->width * image->height, 0);
      if (cinfo.num_components != 1) band.assign((size_t)image->width * 3 * kBandRows, 0);
      ok = true;
    } catch (const std::bad_alloc&) {
      *error = std::string(name) + ": not enough memory to decode the JPEG";
    }
    if (ok &&
        (!read_pixels(&cinfo, &errors, band.data(), image->pixels.data()) || errors.damaged)) {
      *error = damaged + errors.message + ")";
      ok = false;
    }
  }
  jpeg_destroy_decompress(&cinfo);
  if (!ok) image->pixels.clear();
  return ok;
}

bool read_jpeg_steps(const char* path, std::vector<int>* steps) {
  FILE* file = special_file(path) ? nullptr : fopen(path, "rb");
  if (!file) return false;
  Decoder decoder;
  jpeg_decompress_struct& cinfo = decoder.cinfo;
  const bool read = decoder.start(file) == Header::kRead;
  const int table = read && cinfo.num_components > 0 ? cinfo.comp_info[0].quant_tbl_no : -1;
  const JQUANT_TBL* q = table >= 0 && table < NUM_QUANT_TBLS ? cinfo.quant_tbl_ptrs[table] : nullptr;
  // The library keeps the steps in the block's natural order.
  if (q) steps->assign(q->quantval, q->quantval + DCTSIZE2);
  jpeg_destroy_decompress(&cinfo);
  fclose(file);
  return q != nullptr;
}
