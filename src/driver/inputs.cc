// The operator's inputs at the start of every run: the image file, the
// printer resolution, the target data file, the three corners with the
// drawing of the target kind, the direction, a bar target's rotation and the
// camera geometry. Prompts go to standard error, answers come from standard
// input; in streamlined mode the command line has answered the file names,
// corners, direction and rotation.
#include "driver/inputs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/mtfexit.h"
#include "base/run_state.h"
#include "base/units.h"
#include "driver/answers.h"
#include "driver/image_file.h"
#include "target/target_data.h"
#include "target/upright_info.h"

namespace {

// One line of a drawing and how many times it is repeated.
struct DrawingLine {
  const char* text;
  int times;
};

const DrawingLine kBarDrawing[] = {
    {" \n", 2},
    {"        | | | | | \n", 3},
    {"        | | | | |                  H\n", 1},
    {"        | | | | | \n", 3},
    {" \n", 2},
    {"     ________________ \n", 2},
    {"     ________________              V\n", 1},
    {"     ________________ \n", 2},
    {" \n", 1},
    {"Enter bar measurement direction,  H  or  V : \t", 1},
};

const DrawingLine kSineDrawing[] = {
    {" \n", 2},
    {" |||| |  |  | | |||| |  |  | | |||| \n", 2},
    {" |||| |  |  | | |||| |  |  | | ||||        H\n", 1},
    {" |||| |  |  | | |||| |  |  | | |||| \n", 3},
    {" \n", 2},
    {"     ______________________ \n", 4},
    {" \n", 1},
    {"     ______________________ \n", 1},
    {" \n", 2},
    {"     ______________________              V\n", 1},
    {" \n", 2},
    {"     ______________________ \n", 1},
    {" \n", 1},
    {"     ______________________ \n", 4},
    {" \n", 1},
    {"Enter direction of sine wave,  H  or  V : \t", 1},
};

}  // namespace

template <size_t N>
static void draw(const DrawingLine (&drawing)[N]) {
  for (const DrawingLine& line : drawing)
    for (int i = 0; i < line.times; i++) fputs(line.text, stderr);
}

// Reads a file name answer; a name longer than the buffer is refused.
static bool ask_file_name(const char* prompt, char* name, const char* what) {
  fputs(prompt, stderr);
  if (read_word(name, kPathSize, what)) return true;
  fprintf(stderr, "\nCould not open the file: its name is longer than %d characters\n\n",
          kPathSize - 1);
  return false;
}

// In streamlined mode no other name can be taken: a file that cannot be
// opened ends the run.
static void open_image(char* image_filename, TIFF** tif) {
  for (;;) {
    if (!rs.g_streamline_args &&
        !ask_file_name("\n\n Enter image filename:   \t", image_filename, "the image file name"))
      continue;
    if (open_image_file(image_filename, tif)) return;
    if (rs.g_streamline_args) mtfexit(-1);
  }
}

static void read_data_file(char* data_filename, unsigned* white, unsigned* black,
                           unsigned* lowfreq) {
  for (;;) {
    if (!rs.g_streamline_args && !ask_file_name("Enter target data filename:   \t", data_filename,
                                                "the target data file name"))
      continue;
    if (get_target_data(data_filename, white, black, lowfreq)) return;
    if (rs.g_streamline_args) mtfexit(-1);
  }
}

// Resolutions and scales beyond any printer or camera set-up; an answer
// outside is asked again. Beyond them the report's tables can no longer be
// read.
static const unsigned kPrinterPpiMin = 50, kPrinterPpiMax = 10000;
static const double kScaleMin = 1e-3, kScaleMax = 1e3;

// Target lengths in the data file are scaled by this resolution, so it is
// asked before the file is read. No number is asked again.
static void ask_printer_ppi() {
  fputs("printer ppi = \n", stderr);
  fputs("    (digital target width in pixels) / (printed target width in inches) \n", stderr);
  for (;;) {
    fputs("Enter printer ppi: ", stderr);
    unsigned ppi;
    if (read_unsigned(&ppi, "the printer resolution")) {
      if (ppi >= kPrinterPpiMin && ppi <= kPrinterPpiMax) {
        rs.g_printer_ppi = ppi;
        break;
      }
      fprintf(stderr, "The printer resolution must lie between %u and %u ppi.\n", kPrinterPpiMin,
              kPrinterPpiMax);
    }
    discard_line();
  }
  fputs(" \n", stderr);
}

// Column, then anything up to the next digit (a comma, blanks, a sign), then row.
static void ask_corner(const char* prompt, float* col, float* row) {
  fputs(prompt, stderr);
  *col = read_float("a corner column");
  skip_to_digit("a corner row");
  *row = read_float("a corner row");
}

static void ask_corners() {
  const bool bar = rs.g_bartarget != 0;
  fputs(bar ? "\n Enter Col, Row for each of 3 target corners:\n"
            : "\n Enter Col, Row for each of 3 gray patch corners:\n",
        stderr);
  ask_corner(bar ? "  upper left corner:\t" : "  lower right corner of the UPPER LEFT PATCH:\t",
             &rs.g_input_test_pattern_xul, &rs.g_input_test_pattern_yul);
  ask_corner(bar ? "  upper right corner:\t" : "  lower left corner of UPPER RIGHT PATCH:\t",
             &rs.g_input_test_pattern_xur, &rs.g_input_test_pattern_yur);
  ask_corner(bar ? "  lower left corner:\t" : "  upper right corner of LOWER LEFT PATCH:\t",
             &rs.g_input_test_pattern_xll, &rs.g_input_test_pattern_yll);
}

static void ask_direction() {
  if (rs.g_bartarget)
    draw(kBarDrawing);
  else
    draw(kSineDrawing);
  char word[kNameSize];
  const bool fits = read_word(word, sizeof word, "the measurement direction");
  rs.g_scan_orient = fits && (strcmp(word, "H") == 0 || strcmp(word, "h") == 0) ? 0 : 1;
}

static bool valid_rotation(int answer) {
  return answer == 0 || answer == 9 || answer == -9 || answer == 1;
}

static void ask_rotation(const char* data_filename) {
  fputs("\n", stderr);
  print_upright_info(data_filename);
  fputs("Enter target orientation (0,9,-9,1): \n", stderr);
  fputs("0 \tupright target\n", stderr);
  fputs("9 \trotated 90 deg clockwise\n", stderr);
  fputs("-9 \trotated 90 deg counterclockwise\n", stderr);
  fputs("1 \trotated 180 deg\n", stderr);
  int answer;
  for (;;) {
    if (!read_int(&answer, "the target orientation"))
      discard_line();
    else if (valid_rotation(answer))
      break;
    fputs("Enter target orientation (0,9,-9,1): \t", stderr);
  }
  rs.g_upright = answer == 1 ? 180 : answer * 10;
}

static void ask_geometry(const char* data_filename) {
  fputs("\n     (ref: col,row = 0,0 at upper left corner of ENTIRE image,\n", stderr);
  fputs("     cols increase left to right, rows increase top to bottom.)\n", stderr);
  ask_corners();
  ask_direction();
  if (rs.g_bartarget) ask_rotation(data_filename);
}

static bool scale_in_range(double scale) {
  if (scale >= kScaleMin && scale <= kScaleMax) return true;
  fprintf(stderr, "The target-to-image scale (%g) must lie between %g and %g.\n", scale, kScaleMin,
          kScaleMax);
  return false;
}

// A focal length and a distance, or one scale factor. Empty lines are passed
// over; a line without a usable value shows the prompt again.
static void ask_camera_geometry() {
  static const char kWhat[] = "the camera geometry";
  for (;;) {
    fputs("Enter: Lens FL (mm)  Target Distance (inches)\n", stderr);
    fputs("       or\n       Scale Factor (TargetWidth/ImageWidth)\n", stderr);
    char line[20];
    do read_line(line, sizeof line, kWhat);
    while (line[0] == '\n');
    if (!strchr(line, '\n')) discard_line();
    float fl, distance;
    const int got = sscanf(line, "%f%f", &fl, &distance);
    if (got == 2 && fl > 0 && std::isfinite(fl) && std::isfinite(distance)) {
      const double scale = (kMmPerInch * distance - fl) / fl;
      if (scale_in_range(scale)) {
        rs.g_obj_img_scale = scale;
        rs.g_FL = fl;
        rs.g_target_distance = distance;
        break;
      }
    } else if (got == 1 && std::isfinite(fl) && scale_in_range(fl)) {
      rs.g_obj_img_scale = fl;
      rs.g_FL = 0;
      break;
    }
  }
  fputs(" \n", stderr);
}

void get_args(char* image_filename, char* data_filename, TIFF** tif, unsigned* white,
              unsigned* black, unsigned* lowfreq) {
  open_image(image_filename, tif);
  read_image_format(image_filename, *tif);
  if (rs.g_printer) ask_printer_ppi();
  read_data_file(data_filename, white, black, lowfreq);
  if (!rs.g_streamline_args) ask_geometry(data_filename);
  fputs(" \n", stderr);
  if (rs.g_digital_camera)
    ask_camera_geometry();
  else
    rs.g_obj_img_scale = 1.0;
}
