// PNG and JPEG writers through libpng and libjpeg. Both libraries report
// errors by a long jump out of the writing call; the jump lands in the
// function that began the writing, which then closes the file.
#include "target_generator/camera_writer.h"

#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// Writes a gray image row by row through libpng or libjpeg. Each writer opens the file, marks a
// return point with setjmp and makes its library calls in the branch where ok is true, with
// pack_row turning each row into file bytes. An error inside the library jumps back to that point,
// ok becomes false, and control falls through to the same cleanup as on success: destroy the
// library object, close the file, return the result text.
const double kInchPerMetre = 1 / 0.0254;

// One row of samples as the file stores them: 8-bit, or 16-bit most
// significant byte first.
void pack_row(const ScanImage& img, int row, std::vector<unsigned char>& out) {
  const size_t bytes = img.bits > 8 ? 2 : 1;
  // The caller passes the same vector for each row, so it allocates on the first row only.
  out.resize(static_cast<size_t>(img.width) * bytes);
  for (int c = 0; c < img.width; ++c) {
    const uint16_t v = img.at(c, row);
    if (bytes == 1) {
      out[c] = static_cast<unsigned char>(v);
    } else {
      // For example, 0x1234 becomes the bytes 0x12, 0x34 on any host byte order.
      out[2 * static_cast<size_t>(c)] = static_cast<unsigned char>(v >> 8);
      out[2 * static_cast<size_t>(c) + 1] = static_cast<unsigned char>(v & 0xff);
    }
  }
}

// mgr has to stay the first member: libjpeg hands back a pointer to it, and jpeg_fail casts that
// pointer to the whole struct to reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process.
void jpeg_fail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

}  // namespace

std::string write_png(const std::string& path, const ScanImage& img, double ppi_x, double ppi_y) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return "cannot create " + path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Constructed before setjmp, so a jump out of the row loop does not skip its destructor.
  std::vector<unsigned char> row;
  // The order of the tests matters, as png_jmpbuf needs an existing png. setjmp gives 0 at first
  // and a nonzero value after a jump.
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, img.width, img.height, img.bits, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PNG has no inch unit, so 500 ppi is stored as 19685 pixels per metre.
    png_set_pHYs(png, info, static_cast<png_uint_32>(std::lround(ppi_x * kInchPerMetre)),
                 static_cast<png_uint_32>(std::lround(ppi_y * kInchPerMetre)),
                 PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int r = 0; r < img.height; ++r) {
      pack_row(img, r, row);
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // fclose flushes buffered data, so a full disk may show up only here.
  if (fclose(f) != 0) ok = false;
  return ok ? "" : "cannot write " + path;
}

std::string write_jpeg(const std::string& path, const ScanImage& img, double ppi_x, double ppi_y,
                       int quality) {
  // Tested before fopen, so a refused image leaves an existing file untouched.
  if (img.bits != 8) return "JPEG images hold 8-bit samples only";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return "cannot create " + path;
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  // Must follow jpeg_std_error, which fills in all the handlers.
  err.mgr.error_exit = jpeg_fail;
  std::vector<unsigned char> row;
  bool ok = !setjmp(err.jump);
  if (ok) {
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = img.width;
    cinfo.image_height = img.height;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // Needs in_color_space set beforehand, and resets quality and density, so both are set after
    // it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density = static_cast<UINT16>(std::lround(ppi_x));
    cinfo.Y_density = static_cast<UINT16>(std::lround(ppi_y));
    jpeg_start_compress(&cinfo, TRUE);
    for (int r = 0; r < img.height; ++r) {
      pack_row(img, r, row);
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
  }
  jpeg_destroy_compress(&cinfo);
  if (fclose(f) != 0) ok = false;
  return ok ? "" : "cannot write " + path;
}
