/*
 * Turns tables of sample values into image files on disk and reads files back as raw bytes.
 * gray_as_camera_pixels expands gray values into interleaved samples, which the PNG and JPEG
 * writers pass to their libraries; the palette writer takes its indices directly. The writers
 * return void because ASSERT_NE needs that: a file that cannot be opened ends the writer and fails
 * the test, but the caller goes on. write_file_prefix cuts a finished file short, so the file must
 * be written first.
 */
#include "support/camera_files.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>

CameraPixels gray_as_camera_pixels(const std::vector<uint16_t>& gray, unsigned cols, unsigned rows,
                                   int bits, int channels) {
  CameraPixels px;
  px.cols = cols;
  px.rows = rows;
  px.channels = channels;
  px.samples.reserve(gray.size() * channels);
  const int colour = channels >= 3 ? 3 : 1;
  for (size_t i = 0; i < gray.size(); i++) {
    for (int c = 0; c < colour; c++) px.samples.push_back(gray[i]);
    // The fourth sample is also this pattern when the pixels are later written as CMYK. The
    // product wraps at 16 bits and keeps its top `bits` bits: at 8 bits pixel 1 gives 7919 >> 8 =
    // 30.
    if (channels == 2 || channels == 4)
      px.samples.push_back((uint16_t)(i * 7919 % 65536 >> (16 - bits)));
  }
  return px;
}

void write_test_png(const std::string& path, const CameraPixels& px, int bits, bool interlaced,
                    unsigned ppm) {
  // Indexed by the channel count, so entry 0 is just a filler.
  static const int kColourType[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                     PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, fp);
  png_set_IHDR(png, info, px.cols, px.rows, bits, kColourType[px.channels],
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (ppm) png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Big-endian samples, as PNG stores them.
  const size_t row_samples = (size_t)px.cols * px.channels;
  std::vector<png_byte> bytes(row_samples * px.rows * (bits / 8));
  for (size_t i = 0; i < px.samples.size(); i++) {
    // High byte first: 0x1234 is stored as 0x12, 0x34.
    if (bits == 16) {
      bytes[2 * i] = (png_byte)(px.samples[i] >> 8);
      bytes[2 * i + 1] = (png_byte)(px.samples[i] & 0xff);
    } else {
      bytes[i] = (png_byte)px.samples[i];
    }
  }
  std::vector<png_bytep> rows(px.rows);
  // png_write_image needs pointers to all rows at once, since with Adam7 it goes over the image
  // several times.
  for (unsigned y = 0; y < px.rows; y++) rows[y] = bytes.data() + y * row_samples * (bits / 8);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(fp);
}

void write_test_palette_png(const std::string& path, unsigned cols, unsigned rows,
                            const std::vector<uint8_t>& indices,
                            const std::vector<std::vector<uint8_t>>& palette) {
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, fp);
  png_set_IHDR(png, info, cols, rows, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  for (const std::vector<uint8_t>& c : palette) colours.push_back({c[0], c[1], c[2]});
  // The palette must be set before png_write_info, which writes it ahead of the pixels.
  png_set_PLTE(png, info, colours.data(), (int)colours.size());
  png_write_info(png, info);
  std::vector<uint8_t> copy = indices;
  for (unsigned y = 0; y < rows; y++) png_write_row(png, copy.data() + (size_t)y * cols);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(fp);
}

void write_test_jpeg(const std::string& path, const CameraPixels& px, int quality, bool progressive,
                     unsigned dpi) {
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, fp);
  cinfo.image_width = px.cols;
  cinfo.image_height = px.rows;
  cinfo.input_components = px.channels;
  cinfo.in_color_space = px.channels == 1 ? JCS_GRAYSCALE : px.channels == 3 ? JCS_RGB : JCS_CMYK;
  // Needs the input colour space set above and resets the other parameters, so quality,
  // progression and density have to follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  if (dpi) {
    // Unit 1 means dots per inch.
    cinfo.density_unit = 1;
    cinfo.X_density = cinfo.Y_density = (UINT16)dpi;
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row((size_t)px.cols * px.channels);
  for (unsigned y = 0; y < px.rows; y++) {
    // Keeps the low 8 bits of a sample, so the samples must already lie in 0..255.
    for (size_t i = 0; i < row.size(); i++) row[i] = (JSAMPLE)px.samples[y * row.size() + i];
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  // Writes out what the library still buffers, and so has to come before fclose.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  fclose(fp);
}

std::string file_bytes(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file_prefix(const std::string& path, const std::string& to, size_t n) {
  const std::string bytes = file_bytes(path);
  // substr stops at the end of the data, so an n beyond the file size copies the whole file. The
  // temporary stream closes at the end of the statement.
  std::ofstream(to, std::ios::binary) << bytes.substr(0, n);
}
