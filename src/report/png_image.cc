#include "report/png_image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>

#include "base/work_crew.h"

// Cell x covers input columns [x * W / w, (x + 1) * W / w), and rows alike.
ShrinkGrid shrink_grid(int width, int height, int max_side) {
  width = std::max(width, 0), height = std::max(height, 0);
  ShrinkGrid grid;
  if (width == 0 || height == 0) return grid;
  const int side = std::max(width, height);
  int w = width, h = height;
  if (side > max_side && max_side >= 1) {
    w = std::max(1, (int)((long)width * max_side / side));
    h = std::max(1, (int)((long)height * max_side / side));
  }
  for (int x = 0; x <= w; x++) grid.columns.push_back((int)((long)x * width / w));
  for (int y = 0; y <= h; y++) grid.rows.push_back((int)((long)y * height / h));
  return grid;
}

ShrinkingRows::ShrinkingRows(int in_width, int in_height, int max_side)
    : grid_(shrink_grid(in_width, in_height, max_side)) {
  sum_.assign((size_t)width() * 3, 0);
  row_.resize((size_t)width() * 3);
}

static unsigned char cell_mean(unsigned long sum, unsigned long pixels) {
  return (unsigned char)((sum + pixels / 2) / pixels);
}

const unsigned char* ShrinkingRows::add_row(const unsigned char* rgb) {
  if (out_row_ >= height()) return nullptr;
  for (int x = 0; x < width(); x++) {
    unsigned long r = 0, g = 0, b = 0;
    for (const unsigned char *p = rgb + (size_t)grid_.columns[x] * 3,
                             *end = rgb + (size_t)grid_.columns[x + 1] * 3;
         p < end; p += 3)
      r += p[0], g += p[1], b += p[2];
    sum_[(size_t)x * 3] += r, sum_[(size_t)x * 3 + 1] += g, sum_[(size_t)x * 3 + 2] += b;
  }
  if (++in_row_ < grid_.rows[out_row_ + 1]) return nullptr;
  const unsigned long rows = grid_.rows[out_row_ + 1] - grid_.rows[out_row_];
  for (int x = 0; x < width(); x++)
    for (int c = 0; c < 3; c++)
      row_[x * 3 + c] = cell_mean(sum_[x * 3 + c], rows * (grid_.columns[x + 1] - grid_.columns[x]));
  sum_.assign(sum_.size(), 0);
  out_row_++;
  return row_.data();
}

// A packed sum of up to kPackedRun pixels cannot carry from one channel
// into the next.
static constexpr int kChannelBits = 21;
static constexpr long kPackedRun = ((1 << kChannelBits) - 1) / 255;

PackedPalette::PackedPalette(const unsigned char palette[256][3]) {
  for (int i = 0; i < 256; i++)
    packed_[i] = palette[i][0] | (uint64_t)palette[i][1] << kChannelBits |
                 (uint64_t)palette[i][2] << 2 * kChannelBits;
}

namespace {

// The three channels' sums of a packed sum.
void unpack_into(uint64_t packed, unsigned long sum[3]) {
  const uint64_t mask = (1u << kChannelBits) - 1;
  sum[0] += packed & mask;
  sum[1] += packed >> kChannelBits & mask;
  sum[2] += packed >> 2 * kChannelBits;
}

// Division by a cell's pixel count, which takes a few values along a row:
// a multiplication by the last two counts' reciprocals, exact for the sums
// of cells of up to kPackedRun pixels (below 256 times the count, the error
// of the reciprocal stays under 1 / count).
class CellMeans {
 public:
  unsigned char operator()(unsigned long sum, unsigned long pixels) {
    if (pixels > (unsigned long)kPackedRun) return cell_mean(sum, pixels);
    if (pixels != pixels_[0]) {
      std::swap(pixels_[0], pixels_[1]);
      std::swap(factor_[0], factor_[1]);
      if (pixels != pixels_[0]) pixels_[0] = pixels, factor_[0] = (1ull << 42) / pixels + 1;
    }
    return (unsigned char)((sum + pixels / 2) * factor_[0] >> 42);
  }

 private:
  unsigned long pixels_[2] = {0, 0};
  uint64_t factor_[2] = {0, 0};
};

}  // namespace

// A cell's pixels are summed packed, in one register; a cell too large for
// that is summed in runs of a row.
void shrink_indexed_row(const ShrinkGrid& grid, int y, const unsigned char* rows, size_t stride,
                        const PackedPalette& palette, unsigned char* out) {
  const int height = grid.rows[y + 1] - grid.rows[y];
  CellMeans mean;
  for (int x = 0; x < grid.width(); x++, out += 3) {
    const int first = grid.columns[x], end = grid.columns[x + 1];
    const unsigned long pixels = (unsigned long)height * (end - first);
    unsigned long sum[3] = {0, 0, 0};
    if (pixels <= (unsigned long)kPackedRun) {
      uint64_t packed = 0;
      for (const unsigned char *row = rows, *last = rows + height * stride; row < last; row += stride)
        for (int c = first; c < end; c++) packed += palette[row[c]];
      unpack_into(packed, sum);
    } else {
      for (int k = 0; k < height; k++)
        for (int start = first; start < end; start += (int)kPackedRun) {
          uint64_t packed = 0;
          for (int c = start, stop = (int)std::min<long>(end, start + kPackedRun); c < stop; c++)
            packed += palette[rows[k * stride + c]];
          unpack_into(packed, sum);
        }
    }
    for (int c = 0; c < 3; c++) out[c] = mean(sum[c], pixels);
  }
}

RgbImage downscaled(const RgbImage& in, int max_side) {
  ShrinkingRows rows(in.width, in.height, max_side);
  RgbImage out;
  out.width = rows.width(), out.height = rows.height();
  for (int y = 0; y < in.height; y++)
    if (const unsigned char* row = rows.add_row(in.rgb.data() + (size_t)y * in.width * 3))
      out.rgb.insert(out.rgb.end(), row, row + (size_t)out.width * 3);
  return out;
}

namespace {

// A piece of the picture's zlib stream: raw deflate of its rows, filter
// byte and pixels, ending on a byte boundary so that the pieces join.
struct Band {
  std::string deflated;
  uLong adler = 1;        // of the rows it holds
  size_t raw_bytes = 0;   // their length
  bool ok = false;
};

// At least 128 KiB of rows a band, so that each band's fresh dictionary costs
// little; the count depends on the width alone, never on the threads.
int rows_per_band(int width) {
  const long row = 1 + 3L * width;
  return (int)std::max(1L, ((1L << 17) + row - 1) / row);
}

// Level 1, the rows unfiltered: a scan's grain barely compresses, and
// zlib's default effort makes a file about a tenth smaller at several
// times the cost.
Band deflate_band(int width, int first, int end, bool last, const PictureRows& row) {
  Band band;
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return band;
  std::vector<unsigned char> line(1 + (size_t)width * 3), out(1 << 16);
  bool ok = true;
  for (int y = first; y < end && ok; y++) {
    line[0] = 0;  // filter type None
    row(y, line.data() + 1);
    band.adler = adler32(band.adler, line.data(), (uInt)line.size());
    band.raw_bytes += line.size();
    z.next_in = line.data();
    z.avail_in = (uInt)line.size();
    const int flush = y + 1 < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = (uInt)out.size();
      const int status = deflate(&z, flush);
      ok = status == Z_OK || status == Z_BUF_ERROR || status == Z_STREAM_END;
      band.deflated.append((const char*)out.data(), out.size() - z.avail_out);
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  band.ok = ok;
  return band;
}

void append_bytes(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append((const char*)data, n);
}

void no_flush(png_structp) {}

// libpng writes the signature, the header and the chunks; the pixel data
// arrive compressed already, as one IDAT chunk.
std::string png_file(int width, int height, const std::string& zlib_stream) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "";
  }
  // libpng reports its errors by longjmp to here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(png, &bytes, append_bytes, no_flush);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_chunk(png, (png_const_bytep) "IDAT", (png_const_bytep)zlib_stream.data(),
                  zlib_stream.size());
  png_write_chunk(png, (png_const_bytep) "IEND", nullptr, 0);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace

// The bands are deflated independently (each from an empty dictionary) and
// joined into one zlib stream, their checksums combined.
std::string encode_png(int width, int height, const PictureRows& row, WorkCrew& crew) {
  if (width < 1 || height < 1) return "";
  const int per_band = rows_per_band(width);
  const int count = (height + per_band - 1) / per_band;
  std::vector<Band> bands(count);
  crew.run((size_t)count, [&](size_t k) {
    const int first = (int)k * per_band;
    bands[k] = deflate_band(width, first, std::min(height, first + per_band), (int)k + 1 == count, row);
  });
  std::string stream = "\x78\x01";  // deflate, 32 KiB window, fastest level
  uLong adler = 1;
  for (const Band& b : bands) {
    if (!b.ok) return "";
    stream += b.deflated;
    adler = adler32_combine(adler, b.adler, (z_off_t)b.raw_bytes);
  }
  for (int shift = 24; shift >= 0; shift -= 8) stream += (char)(adler >> shift & 0xff);
  return png_file(width, height, stream);
}

std::string encode_png(const RgbImage& image) {
  if (image.rgb.size() != (size_t)std::max(image.width, 0) * std::max(image.height, 0) * 3)
    return "";
  WorkCrew alone(1);
  const size_t row_bytes = (size_t)image.width * 3;
  return encode_png(image.width, image.height,
                    [&](int y, unsigned char* rgb) {
                      std::copy_n(image.rgb.data() + y * row_bytes, row_bytes, rgb);
                    },
                    alone);
}
