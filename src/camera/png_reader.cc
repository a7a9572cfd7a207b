// PNG decoding with libpng's progressive-row interface. libpng reports
// errors by longjmp, so every libpng call sits in a function whose locals
// are plain data; the vectors live in the caller and are sized between the
// two protected steps.
#include "camera/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "camera/luminance.h"

namespace {

constexpr double kMetresPerInch = 0.0254;

struct PngErrors {
  char message[200];
};

void on_error(png_structp png, png_const_charp text) {
  PngErrors* e = static_cast<PngErrors*>(png_get_error_ptr(png));
  snprintf(e->message, sizeof e->message, "%s", text);
  png_longjmp(png, 1);
}

// Warnings concern ancillary chunks (colour profiles, text); the pixels are
// still right, so they are dropped.
void on_warning(png_structp, png_const_charp) {}

struct PngLayout {
  png_uint_32 width, height;
  int channels;      // samples per row pixel after the transforms: 1 to 3
  int bits;          // 8 or 16
  int passes;        // 7 for an interlaced file, else 1
  size_t row_bytes;  // bytes of one row after the transforms
  uint64_t inflated;  // bytes of samples the compressed stream inflates to, at least
  double ppi_x, ppi_y;
};

// Reads the header and sets the transforms that leave 8- or 16-bit gray or
// RGB samples without alpha, 16-bit in host order.
bool read_layout(png_structp png, png_infop info, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // The samples' bits alone, without filter bytes or the padding of rows
  // and passes: a bound every file meets, interlaced or not.
  layout->inflated = (uint64_t)png_get_image_width(png, info) * png_get_image_height(png, info) *
                     png_get_channels(png, info) * png_get_bit_depth(png, info) / 8;
  const int color_type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (color_type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (depth == 16 && host_is_little_endian()) png_set_swap(png);
  layout->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->channels = png_get_channels(png, info);
  layout->bits = png_get_bit_depth(png, info);
  layout->row_bytes = png_get_rowbytes(png, info);
  png_uint_32 res_x = 0, res_y = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  layout->ppi_x = layout->ppi_y = 0;
  if (png_get_pHYs(png, info, &res_x, &res_y, &unit) && unit == PNG_RESOLUTION_METER) {
    layout->ppi_x = res_x * kMetresPerInch;
    layout->ppi_y = res_y * kMetresPerInch;
  }
  return true;
}

template <typename Sample>
void to_gray(const unsigned char* row, int channels, png_uint_32 width, unsigned char* out) {
  const Sample* in = reinterpret_cast<const Sample*>(row);
  Sample* gray = reinterpret_cast<Sample*>(out);
  if (channels == 1) {
    memcpy(gray, in, width * sizeof(Sample));
    return;
  }
  for (png_uint_32 x = 0; x < width; x++, in += 3)
    gray[x] = (Sample)rec709_gray(in[0], in[1], in[2]);
}

void row_to_gray(const PngLayout& layout, const unsigned char* row, unsigned char* out) {
  if (layout.bits == 16)
    to_gray<uint16_t>(row, layout.channels, layout.width, out);
  else
    to_gray<uint8_t>(row, layout.channels, layout.width, out);
}

// Decodes every row. An interlaced file fills `rows` (all rows) over its
// seven passes and is converted at the end; otherwise `rows` holds one row
// and each row is converted as it arrives.
bool read_pixels(png_structp png, const PngLayout& layout, unsigned char* rows,
                 unsigned char* gray) {
  if (setjmp(png_jmpbuf(png))) return false;
  const size_t gray_row = (size_t)layout.width * (layout.bits / 8);
  const bool interlaced = layout.passes > 1;
  for (int pass = 0; pass < layout.passes; pass++)
    for (png_uint_32 y = 0; y < layout.height; y++) {
      unsigned char* row = interlaced ? rows + y * layout.row_bytes : rows;
      png_read_row(png, row, nullptr);
      if (!interlaced) row_to_gray(layout, row, gray + y * gray_row);
    }
  if (interlaced)
    for (png_uint_32 y = 0; y < layout.height; y++)
      row_to_gray(layout, rows + y * layout.row_bytes, gray + y * gray_row);
  return true;
}

}  // namespace

bool read_png(FILE* file, const char* name, const CameraLimits& limits, CameraImage* image,
              std::string* error) {
  PngErrors errors{};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = std::string(name) + ": not enough memory to read the PNG";
    return false;
  }
  png_init_io(png, file);
  PngLayout layout{};
  bool ok = read_layout(png, info, &layout);
  if (ok && !camera_image_fits(layout.width, layout.height, layout.inflated,
                               StoredCoding::kDeflate, limits, "PNG", name, error)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  std::vector<unsigned char> rows;
  if (ok) {
    image->width = layout.width;
    image->height = layout.height;
    image->bits = layout.bits;
    image->ppi_x = layout.ppi_x;
    image->ppi_y = layout.ppi_y;
    try {
      image->pixels.assign((size_t)layout.width * layout.height * (layout.bits / 8), 0);
      rows.assign(layout.row_bytes * (layout.passes > 1 ? layout.height : 1), 0);
    } catch (const std::bad_alloc&) {
      png_destroy_read_struct(&png, &info, nullptr);
      *error = std::string(name) + ": not enough memory to decode the PNG";
      image->pixels.clear();
      return false;
    }
    ok = read_pixels(png, layout, rows.data(), image->pixels.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    *error = std::string(name) + ": the PNG file is damaged or cut short (" + errors.message + ")";
    image->pixels.clear();
  }
  return ok;
}
