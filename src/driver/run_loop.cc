// The per-image run loop: reset, report file, the stages in their fixed
// order, the frame of the report, and the question whether to go on.
#include "driver/run_loop.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/mtfexit.h"
#include "base/problems.h"
#include "base/report_output.h"
#include "base/run_state.h"
#include "device_mtf/device_mtf.h"
#include "driver/answers.h"
#include "driver/inputs.h"
#include "driver/notices.h"
#include "driver/options.h"
#include "driver/report_header.h"
#include "image/diagnostic_image.h"
#include "image/image_loading.h"
#include "image/stored_resolution.h"
#include "sine/bar_target.h"
#include "sine/clipping.h"
#include "sine/sampling.h"
#include "sine/sine_report.h"
#include "target/corner_plausibility.h"
#include "target/geometry.h"
#include "target/patch_boundaries.h"
#include "tone/density.h"
#include "tone/density_report.h"
#include "tone/tone_curve.h"

static const char kReportName[] = "MTFOUT.txt";

// The companion hook, one of the run state's stated exceptions: it belongs
// to the program that drives the run loop rather than to any run, so
// reset_run_state() must not clear it.
static AfterStagesHook after_stages_hook = nullptr;
static void* after_stages_context = nullptr;
static bool hook_reads_diagnostic_copy = false;

void set_after_stages_hook(AfterStagesHook hook, void* context, bool reads_diagnostic_copy) {
  after_stages_hook = hook;
  after_stages_context = context;
  hook_reads_diagnostic_copy = hook && reads_diagnostic_copy;
}

// Step 1 of a pass: the fields every run starts from.
static void reset_run() {
  rs.need_spec_footnote = 0;
  rs.g_printer_ppi = 500;
  rs.too_many_problems = 0;
  rs.g_UL_auto_crnr_err = rs.g_UR_auto_crnr_err = rs.g_LL_auto_crnr_err = 0;
  rs.g_compare = rs.g_compare_userset;
  rs.g_diagnostic_copy = hook_reads_diagnostic_copy;
  if (rs.g_user_requestcurve)
    rs.g_followcurve = rs.g_user_requestcurve;
  else
    rs.g_followcurve = rs.g_printer ? 9 : 0;
}

// A report file that cannot be opened is a failure like any other, not the
// normal end: a status of 1 would tell a script that the run succeeded.
static void open_report() {
  if (!open_report_file(kReportName)) {
    fprintf(stderr, "Can't open %s\n", kReportName);
    mtfexit(-1);
  }
}

static void release_previous_image(TIFF** tif) {
  if (*tif) {
    TIFFClose(*tif);
    *tif = nullptr;
  } else if (rs.g_scan_image_file_id != 0) {
    if (close(rs.g_scan_image_file_id) != 0)
      fprintf(stderr, "mtf: Could not close g_scan_image_file_id: %s\n\n", strerror(errno));
    rs.g_scan_image_file_id = 0;
  }
}

// A measured resolution truncated toward zero. Values no scan can have
// (beyond a million ppi, or not a number) are held at that bound so the
// conversion stays defined and the value still fails the range check.
static int truncated_ppi(double ppi) {
  const double bound = 1e6;
  if (!(ppi > -bound)) return (int)-bound;
  if (ppi > bound) return (int)bound;
  return (int)ppi;
}

void check_resolution_and_scale() {
  if (!rs.g_printer) {
    int tolerance = 5;
    if (rs.g_compare == 2 || (rs.g_compare != 0 && rs.g_target_res == 1000)) tolerance = 10;
    const int horz = truncated_ppi(rs.g_ppi_horz);
    const int vert = truncated_ppi(rs.g_ppi_vert);
    if (abs(horz - rs.g_target_res) > tolerance || abs(vert - rs.g_target_res) > tolerance) {
      char line[kProblemLineSize];
      snprintf(line, sizeof line, "Resolution outside the %d-%d ppi spec** range\n",
               rs.g_target_res - tolerance, rs.g_target_res + tolerance);
      put_problem(line, 1);
      put_problem("\n", 1);
      rs.need_spec_footnote = rs.g_target_res;
    }
  }
  const double ratio = rs.g_ppi_vert / rs.g_ppi_horz;
  if (ratio > 1.02 || ratio < 0.98) {
    put_problem("V & H Scales Differ by > 2 percent \n", 1);
    put_problem("\n", 1);
  }
}

// Without a specification check, a scanner run whose corner points give an
// impossible geometry (the wrong patches, the wrong direction letter) would
// report figures that mean nothing as if they were sound: one general
// problem says so. With a check, its own resolution lines stand. A vertical
// measurement works a quarter turn from the scan: the pair is exchanged to
// put it on the scan's axes, as the report header does.
static void check_corner_geometry(TIFF* tif, bool vertical) {
  if (rs.g_compare || rs.g_printer || rs.g_digital_camera) return;
  double stored_x, stored_y;
  stored_resolution(tif, &stored_x, &stored_y);
  const double horz = vertical ? rs.g_ppi_vert : rs.g_ppi_horz;
  const double vert = vertical ? rs.g_ppi_horz : rs.g_ppi_vert;
  const CornerVerdict verdict = judge_corner_geometry(horz, vert, stored_x, stored_y);
  if (verdict.holds) return;
  put_problem((verdict.reason + "\n").c_str(), 0);
  put_problem("\n", 0);
}

static const char* gray_table_title(int curve) {
  switch (curve) {
    case 4:
    case 5:
      return "GRAY-TO-REFLECTANCE VIA PIECEWISE LINEAR INTERPOLATION\n";
    case 6:
      return "GRAY-TO-REFLECTANCE VIA LINEAR,LEAST SQUARES REGRESSION LINE\n";
    case 7:
      return "GRAY-TO-REFLECTANCE VIA UNSMOOTHED SPLINE\n";
    case 8:
      return "GRAY-TO-REFLECTANCE VIA SMOOTHED SPLINE\n";
    case 9:
      return "GRAY-TO-REFLECTANCE VIA S-CURVE FIT\n";
    default:
      return nullptr;
  }
}

// The gray-to-reflectance table of the verbose output (8-bit images only).
static void write_gray_table() {
  if (const char* title = gray_table_title(rs.g_followcurve)) report_file_printf("%s", title);
  report_file_printf("\nGray     \tReflectance\n\n");
  const bool table_bounded = rs.g_bartarget && rs.g_nonlinear;
  for (int g = 0; g <= rs.g_max_pixel_value; g++) {
    if (table_bounded && bad_grey_check(0, (double)g))
      report_file_printf("%d\t\tUNDEFINED\n", g);
    else
      report_file_printf("%d\t\t%f\n", g, GreyToReflectance((double)g));
  }
}

static void write_extended_output() {
  printf("\n\nEXTENDED output printed to MTFOUT file includes:\n");
  printf("\tSine Patch data\n");
  printf("\tAliasing data\n");
  printf("\tAliasing summary\n");
  print_sine_stats();
  printf("\tDensity Patch data\n");
  print_density_stats();
  printf("\tGray-to-Reflectance curve\n\n");
  if (rs.g_bytes_per_pixel == 1) write_gray_table();
}

static void end_report() {
  report_printf("\n");
  report_printf("         End of Report for %s\n", rs.image_filename);
  report_printf("%s%s\n", "****************************************",
                "****************************************");
  report_printf("\n\n");
  fflush(stdout);
  standard_output_failed();
  // A report that did not reach the report file is lost for good: that
  // ends the program as a failure (the message is on standard error).
  if (!close_report_file()) mtfexit(-1);
}

short run_stages(TIFF* tif, unsigned white, unsigned black, unsigned lowfreq) {
  const short orientation = initialize(rs.data_filename, white, tif);
  if (rs.g_target_res == 1000 && rs.g_compare == 2) {
    put_problem(
        "PIV spec does not apply to 1000ppi data.\nSpec checking not applied to this image\n\n", 0);
    rs.g_compare = 0;
  }
  read_in_image(tif, orientation, rs.image_filename);
  const int direction = rs.g_scan_orient;
  rs.g_scan_orient = 0;
  check_resolution_and_scale();
  check_corner_geometry(tif, direction != 0);
  print_header(rs.image_filename, rs.data_filename, direction);
  compute_patch_boundaries();

  if (rs.g_bartarget) {
    rs.g_high_throw_out = (double)rs.g_max_pixel_value;
    rs.g_low_throw_out = 0;
    if (rs.g_nonlinear) {
      rs.g_followcurve = 5;
    } else {
      rs.g_followcurve = 6;
      rs.g_slope = (double)rs.g_max_pixel_value;
      rs.g_intercept = 0;
    }
    test_for_bar_target_polarity(lowfreq);
  } else {
    compute_densities(white, black);
    test_for_image_polarity(white);
  }
  compute_sines();
  // The device estimate and the clipped shares are read only by a
  // companion's hook; mtf's report never shows them, so a run of mtf does
  // not pay for them.
  if (after_stages_hook) {
    compute_device_mtf();
    measure_clipping();
  }
  return orientation;
}

// One pass over one image. Option d holds for every image, though a run may
// have to go without the diagnostic image of its own scan.
static void run_once(TIFF** tif) {
  const char diagnostic_asked = rs.g_debug;
  unsigned white = 0, black = 0, lowfreq = 0;
  reset_run();
  open_report();
  release_previous_image(tif);
  rs.g_problem_count = 0;
  rs.g_IQS_problem_count = 0;

  get_args(rs.image_filename, rs.data_filename, tif, &white, &black, &lowfreq);
  const short orientation = run_stages(*tif, white, black, lowfreq);
  if (rs.g_reversepolarity)
    report_printf("\nNOTE: Original image polarity was reversed by user request.\n");
  print_problems();
  if (rs.g_extended) write_extended_output();
  finish_diagnostic_copy(orientation);
  if (rs.g_debug) write_diagnostic_image(orientation);
  if (after_stages_hook) after_stages_hook(after_stages_context);
  free_run_state();
  end_report();
  rs.g_streamline_args = 0;
  rs.g_debug = diagnostic_asked;
}

// Asks whether to process another image; only "y" or "Y" continue.
static bool another_image() {
  char answer[kNameSize];
  fprintf(stderr, "\nProcess another image [y/n]?\t");
  const bool answered = read_word_or_end(answer, sizeof answer);
  fprintf(stderr, "\n");
  return answered && (strcmp(answer, "y") == 0 || strcmp(answer, "Y") == 0);
}

// A standard stream that is not open would be taken by the next file the
// program opens, the report file among them, and the text meant for the
// stream would land there: each is opened on /dev/null instead. A reader of
// standard output that goes away, or a file size limit, must not kill the
// run before its report reaches the report file: their signals are ignored
// and the failing writes are reported.
static void secure_standard_streams() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is fd: those below it are open by now.
    open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

// The scan of the latest pass, closed also when the program's end unwinds
// out of a stage, so that a caller that goes on holds no handle of it.
struct LatestScan {
  TIFF* tif = nullptr;
  ~LatestScan() { release_previous_image(&tif); }
};

[[noreturn]] void run_program(int argc, char** argv) {
  LatestScan scan;
  secure_standard_streams();
  rs.g_scan_image_file_id = 0;
  print_development_notice();
  get_switches(argc, argv, rs.image_filename, rs.data_filename);
  do {
    run_once(&scan.tif);
  } while (another_image());
  fprintf(stderr, "\n");
  if (argc == 1) fprintf(stderr, "Program ended.");
  mtfexit(1);
}
