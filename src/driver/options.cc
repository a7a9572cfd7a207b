// Run options: the streamlined command line, the option menu and its
// letters, their conflicts, and the curve prompt of option c. Read once per
// program start; the options then hold for every image.
#include "driver/options.h"

#include <libgen.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mtfexit.h"
#include "base/run_state.h"
#include "driver/answers.h"
#include "driver/notices.h"

static const size_t kOptionLineMax = 80;  // characters read from the option line

static void reset_options() {
  rs.g_extended = 0;
  rs.g_debug = 0;
  rs.g_print_average_mtf = 0;
  rs.g_streamline_args = 0;
  rs.g_bartarget = 0;
  rs.g_reversepolarity = 0;
  rs.g_user_requestcurve = 0;
  rs.g_printer = 0;
  rs.g_digital_camera = 0;
  rs.g_refine_corners = 0;
  rs.g_compare_userset = 0;
}

// Started without arguments, the program works beside its own file when it
// was called through an absolute path, so "MTFOUT.txt" is written there.
// A folder the user cannot write (a system folder) would take no report,
// and names typed relative to where the user stands would not be found
// there: the program then stays where it was started.
static void work_beside_program(const char* argv0) {
  std::string copy(argv0);
  const char* dir = dirname(&copy[0]);
  if (dir[0] != '/') return;
  if (access(dir, W_OK) != 0) {
    fprintf(stderr, "mtf: The program's folder %s is not writable; working in the current folder.\n",
            dir);
    return;
  }
  if (chdir(dir) != 0)
    fprintf(stderr, "mtf: Could not change to the program's folder %s: %s\n", dir, strerror(errno));
}

static void copy_name(char* dst, const char* arg, int position, const char* what) {
  if (strlen(arg) >= (size_t)kPathSize) {
    fprintf(stderr, "mtf: argument %d (%s) is longer than %d bytes; use a shorter path\n", position,
            what, kPathSize - 1);
    mtfexit(-1);
  }
  strcpy(dst, arg);
}

// A corner coordinate: decimal floating-point text; anything that does not
// give a finite number in float range counts as 0.
static float corner_value(const char* arg) {
  const double v = strtod(arg, nullptr);
  if (!std::isfinite(v) || fabs(v) > FLT_MAX) return 0.0f;
  return (float)v;
}

// Bar rotation argument n: n times 10 degrees, except that 1 means 180.
// Not validated; only kept inside the range of an int, before multiplying
// (strtol saturates at the range of a long, which ten times would overflow).
static int rotation_value(const char* arg) {
  const long n = strtol(arg, nullptr, 10);
  if (n == 1) return 180;
  if (n > INT_MAX / 10) return INT_MAX;
  if (n < INT_MIN / 10) return INT_MIN;
  return (int)n * 10;
}

static void read_command_line(int argc, char** argv, char* image_filename, char* data_filename) {
  if (argc == 1) {
    work_beside_program(argv[0]);
    return;
  }
  if (argc < 10) return;
  rs.g_streamline_args = 1;
  copy_name(image_filename, argv[1], 1, "image file name");
  copy_name(data_filename, argv[2], 2, "target data file name");
  rs.g_input_test_pattern_xul = corner_value(argv[3]);
  rs.g_input_test_pattern_yul = corner_value(argv[4]);
  rs.g_input_test_pattern_xur = corner_value(argv[5]);
  rs.g_input_test_pattern_yur = corner_value(argv[6]);
  rs.g_input_test_pattern_xll = corner_value(argv[7]);
  rs.g_input_test_pattern_yll = corner_value(argv[8]);
  rs.g_scan_orient = (argv[9][0] == 'h' || argv[9][0] == 'H') ? 0 : 1;
  if (argc > 10) rs.g_upright = rotation_value(argv[10]);
}

static void print_menu() {
  fputs("  a      Output average MTF (in addition to peak MTF) \n", stderr);
  fputs("  b      Auto refine input corner coordinates \n", stderr);
  fputs("  c      Select I/O curve fit type for sine tgt (instead of autofit) \n", stderr);
  fputs("  d      Create diagnostic image (_box.tif) \n", stderr);
  fputs("  e      Verbose output \n", stderr);
  fputs("  f      Reverse image polarity \n", stderr);
  fputs("  g      Digital camera assessment \n", stderr);
  fputs("  j      Compare output to PIV spec \n", stderr);
  fputs("  k      Compare output to App. F spec \n", stderr);
  fputs("  p      Printer MTF assessment \n", stderr);
  fputs("  r      Help & Program Notice \n\n", stderr);
  fputs("Enter run options...or...Press RETURN if none:  ", stderr);
}

[[noreturn]] static void specs_conflict() {
  fprintf(stderr, "Options 'j' and 'k' cannot be used together\n\n");
  print_help();
  mtfexit(-1);
}

// Applies one character of the option line at once.
static void apply_option(int ch) {
  switch (tolower(ch)) {
    case 'a':
      rs.g_print_average_mtf = 1;
      break;
    case 'b':
      rs.g_refine_corners = 1;
      break;
    case 'c':
      rs.g_user_requestcurve = 1;
      break;
    case 'd':
      rs.g_debug = 1;
      break;
    case 'e':
      rs.g_extended = 1;
      break;
    case 'f':
      rs.g_reversepolarity = 1;
      break;
    case 'g':
      rs.g_digital_camera = 1;
      rs.g_compare_userset = 0;
      break;
    case 'j':
      if (rs.g_compare_userset == 1) specs_conflict();
      rs.g_compare_userset = 2;
      strcpy(rs.g_spec, "PIV");
      break;
    case 'k':
      if (rs.g_compare_userset == 2) specs_conflict();
      rs.g_compare_userset = 1;
      strcpy(rs.g_spec, "Appendix F");
      break;
    case 'n':
      fprintf(stderr, "'n' option is no longer needed.\n");
      break;
    case 'p':
      rs.g_printer = 1;
      break;
    case 'r':
      print_data_rights_notice();
      print_help();
      break;
    case ' ':
    case '\n':
    case '\0':
      break;
    default:
      fprintf(stderr, " INVALID OPTION INPUT\n");
      mtfexit(1);
  }
}

static void read_option_line() {
  char line[kOptionLineMax];
  const size_t n = read_line_start(line, sizeof line);
  for (size_t i = 0; i < n; i++) apply_option((unsigned char)line[i]);
}

// Reads one decimal integer the way "%d" does (leading white space skipped,
// optional sign, the rest of the line left unread) and returns its low 8
// bits as a signed value, exact for numbers of any length. Ends the program
// when no number can be read.
static signed char read_curve_code() {
  int ch;
  do ch = getchar();
  while (ch != EOF && isspace(ch));
  bool negative = false;
  if (ch == '+' || ch == '-') {
    negative = ch == '-';
    ch = getchar();
  }
  if (ch == EOF) {
    fprintf(stderr, "mtf: end of input while waiting for the curve fit number\n");
    mtfexit(-1);
  }
  if (!isdigit(ch)) {
    fprintf(stderr, "mtf: the curve fit number must be an integer (5 to 9, or 0 for automatic)\n");
    mtfexit(-1);
  }
  unsigned low8 = 0;
  for (; ch != EOF && isdigit(ch); ch = getchar())
    low8 = (low8 * 10 + (unsigned)(ch - '0')) & 0xFFu;
  if (ch != EOF) ungetc(ch, stdin);
  if (negative) low8 = (256u - low8) & 0xFFu;
  return (signed char)(low8 >= 128 ? (int)low8 - 256 : (int)low8);
}

static void ask_curve_type() {
  fputs(" \nSelect number for desired input/output curve fit type: \n", stderr);
  fputs("  5    Piecewise Linear fit - usually last resort \n", stderr);
  fputs("  6    LinReg - best fit, single straight line over all input points \n", stderr);
  fputs("  7    Unsmoothed spline - local cubics go through all input points \n", stderr);
  fputs("  8    Smoothed spline - input points smoothed before applying local cubics \n", stderr);
  fputs("  9    S-curve fit - input points fit to a logistic growth curve \n\n", stderr);
  fputs("       Note: if spline fit encounters problem, it reverts to S-curve fit \n", stderr);
  rs.g_user_requestcurve = read_curve_code();
}

void get_switches(int argc, char** argv, char* image_filename, char* data_filename) {
  reset_options();
  read_command_line(argc, argv, image_filename, data_filename);
  print_menu();
  read_option_line();
  if (rs.g_printer && rs.g_digital_camera) {
    fprintf(stderr, "\nERROR: Options 'p' and 'g' are incompatible. Exiting\n\n");
    mtfexit(1);
  }
  if (rs.g_user_requestcurve == 1) ask_curve_type();
}
