// Command line of the target generator.
#pragma once

#include <cstdint>
#include <string>

#include "target_generator/image_writer.h"
#include "target_generator/layout.h"
#include "target_generator/scan_image.h"

struct GeneratorOptions {
  std::string output = "target";  // file prefix
  bool bar_target = false;
  double ppi_h = 500, ppi_v = 500;  // along the target's x and y
  double skew_deg = 0;
  bool offset_given = false;
  double offset_col = 0, offset_row = 0;  // upright scan pixels of the outer upper-left corner
  int scan_cols = 0, scan_rows = 0;       // upright scan size; 0 = target plus margins
  int rotate = 0;                         // clockwise turn of the whole scan
  char direction = 0;                     // 'H', 'V', or 0 (follows the turn)
  double sigma_mm = 0.025;
  int supersample = 8;
  ToneCurve tone;
  double noise = 0;  // standard deviation, fraction of full scale
  double sharpen = 0;  // camera sharpening strength (sharpen.h)
  uint64_t seed = 1;
  int bits = 8;
  ImageFormat format = ImageFormat::tiff;
  TiffCompression compression = TiffCompression::none;
  int jpeg_quality = 95;
  bool min_is_white = false;
  bool inverted = false;
  double modulation = 0.6;
  bool nonlinear = false;
  int raw_header = 0;
  double printer_ppi = 0;      // > 0: digital target for printing
  bool surround = false;       // lid band, label, ruler, dust and fall-off around the target
  double paper_mm = -1;        // paper between the target and the image edge; < 0 the default
  BarLayout bar_layout;        // bar target layout as the options chose it
  bool layout_chosen = false;  // any bar layout option given
  uint64_t layout_seed = 0;    // > 0: a random layout of either kind drawn from it
  bool help = false;
};

// Parses argv into opt. Returns "" or a one-line error naming the option.
std::string parse_options(int argc, char** argv, GeneratorOptions& opt);

void print_usage(FILE* out);
