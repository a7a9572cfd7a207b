// The report header, printed by the run loop once per measured direction.
#include "driver/report_header.h"

#include <cmath>
#include <ctime>

#include "base/report_output.h"
#include "base/run_state.h"
#include "base/units.h"
#include "base/version.h"

// Builds the report header from the run state, top to bottom, through report_printf. print_header
// fixes the order of the lines and hands the date, the corners and the resolution with skew to
// helpers that read rs and change nothing in it. run_stages calls it once the image is loaded and
// the resolution checked, before patch boundaries are computed. The direction arrives as an
// argument because run_stages has by then set rs.g_scan_orient to 0.
static void print_date_line() {
  const time_t now = time(nullptr);
  const char* text = now == (time_t)-1 ? nullptr : ctime(&now);
  // ctime ends its text with a newline after 24 characters; the precision cuts it off so the
  // version stays on the same line.
  report_printf("%.24s\tv%s\n", text ? text : "DATE = ????", kMtfVersion);
}

static void print_corner(const char* name, float col, float row, int failed) {
  report_printf("%s Col =\t\t%g\t%s Row =\t%g", name, col, name, row);
  report_printf("%s\n", failed ? " [*]" : "");
}

static void print_corners() {
  if (rs.g_bartarget)
    report_printf("\nInput coordinates of target image:");
  else
    report_printf("\nInput coordinates of inner corners of target image:");
  // Bar targets never get the "auto computed" remark, even with option b set.
  report_printf("%s", rs.g_refine_corners && !rs.g_bartarget ? "(auto computed)\n" : "\n");
  print_corner("Upper Left", rs.g_input_test_pattern_xul, rs.g_input_test_pattern_yul,
               rs.g_UL_auto_crnr_err);
  print_corner("Upper Right", rs.g_input_test_pattern_xur, rs.g_input_test_pattern_yur,
               rs.g_UR_auto_crnr_err);
  print_corner("Lower Left", rs.g_input_test_pattern_xll, rs.g_input_test_pattern_yll,
               rs.g_LL_auto_crnr_err);
  // One footnote explains the [*] marks, however many corners carry one.
  if (rs.g_UL_auto_crnr_err || rs.g_UR_auto_crnr_err || rs.g_LL_auto_crnr_err)
    report_printf(" [*] auto corner refinement failed for this corner, orig data used instead\n");
}

// Resolution or scale, and skew. A vertical measurement works in a frame a
// quarter turn from the scan, so the pairs are exchanged to keep HORZ and
// VERT on the axes of the scanned file.
static void print_resolution_and_skew(bool vertical) {
  // A printer run prints this line and the scanner line below as well; only a camera run replaces
  // the latter with a scale.
  if (rs.g_printer)
    report_printf("Printer resolution (pixels per inch):\t%u (user input)\n", rs.g_printer_ppi);
  if (rs.g_digital_camera) {
    if (rs.g_FL == 0)
      report_printf("Target-to-image scale: %.1f ()\n", rs.g_obj_img_scale);
    else
      report_printf("Target-to-image scale: %.1f (FL=%.2f mm   Distance=%.1f inches)\n",
                    rs.g_obj_img_scale, rs.g_FL, rs.g_target_distance);
  } else {
    // For a vertical run with g_ppi_horz 498 and g_ppi_vert 500, this prints HORZ = 500.000 and
    // VERT = 498.000.
    report_printf("Scanner resolution (pixels per inch):\tHORZ = %.3f\tVERT = %.3f\n",
                  vertical ? rs.g_ppi_vert : rs.g_ppi_horz,
                  vertical ? rs.g_ppi_horz : rs.g_ppi_vert);
  }
  const double skew_h = vertical ? rs.g_skew_vert : rs.g_skew_horz;
  const double skew_v = vertical ? rs.g_skew_horz : rs.g_skew_vert;
  // Skews are held in radians: 0.01 prints as 0.573 degrees. HORZ and VERT keep their sign, the
  // average loses it.
  report_printf("Target Skew Angle:  HORZ = %.3f  VERT = %.3f   |avg.skew| = %.3f degrees\n",
                skew_h * 180.0 / kPi, skew_v * 180.0 / kPi, fabs(rs.g_skew_avg) * 180.0 / kPi);
}

void print_header(const char* image_filename, const char* data_filename, int direction) {
  print_date_line();
  report_printf("Target Serial Number is:\t%s\n", rs.g_serial_number);
  report_printf("Image input file name = \t%s\n", image_filename);
  report_printf("Data input file name = \t\t%s\n", data_filename);
  print_corners();
  // A nonzero descriptor means the image was opened without a TIFF handle. release_previous_image
  // sets it back to 0, so a later TIFF takes the other branch.
  if (rs.g_scan_image_file_id != 0)
    report_printf("\nHdr, Cols, Rows of input image = %u, %u, %u\n", rs.g_scan_header,
                  rs.g_scan_cols, rs.g_scan_rows);
  else
    report_printf("\nInput image columns = %u, rows = %u\n", rs.g_scan_cols, rs.g_scan_rows);
  const char* word = direction ? "Vertical" : "Horizontal";
  if (rs.g_bartarget)
    report_printf("MTF direction = \t%s \tTarget Orientation \t%d deg\n", word, rs.g_upright);
  else
    report_printf("MTF direction = \t%s\n", word);
  print_resolution_and_skew(direction != 0);
  // Tests g_nonlinear, not g_followcurve, because run_stages picks the bar target's curve only
  // after the header.
  if (rs.g_bartarget && rs.g_nonlinear) report_printf("NonLinear  I/O curve applied\n");
  report_printf("\n");
}
