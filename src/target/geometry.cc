// Target geometry: from the operator's three corner points to skew,
// resolution, resolution class, orientation code and outer corners, the
// check that the whole target was imaged, and every sine or bar patch's
// image-plane frequency with its specification limits.
#include "target/geometry.h"

#include <cassert>
#include <cmath>

#include "base/mtfexit.h"
#include "base/report_output.h"
#include "base/run_state.h"
#include "base/units.h"
#include "corners/corner_refine.h"
#include "image/image_sides.h"
#include "target/limit_curve.h"
#include "target/orientation.h"

static constexpr double kNoSkew = 0.000001;  // a skew of exactly 0 is replaced by this
static constexpr float kBorder = 5;          // pixels the outer corners may lie outside the scan

double angle_between_vectors(double ax, double ay, double bx, double by) {
  const double angle = std::acos((ax * bx + ay * by) /
                                 (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by)));
  return (ay * bx > ax * by) ? -angle : angle;
}

// Distance between two corner points: differences, squares and their sum
// in single precision, the square root in double.
static double corner_distance(float x1, float y1, float x2, float y2) {
  const float dx = x1 - x2;
  const float dy = y1 - y2;
  const float sum = dx * dx + dy * dy;
  return std::sqrt((double)sum);
}

void approx_ppi(short direction) {
  const double dH = corner_distance(rs.g_input_test_pattern_xul, rs.g_input_test_pattern_yul,
                                    rs.g_input_test_pattern_xur, rs.g_input_test_pattern_yur);
  const double dV = corner_distance(rs.g_input_test_pattern_xul, rs.g_input_test_pattern_yul,
                                    rs.g_input_test_pattern_xll, rs.g_input_test_pattern_yll);
  // The inner corners lie one corner patch in from each target edge.
  const double inner_width = rs.g_target_width - 2 * rs.g_patch_width;
  const double inner_height = rs.g_target_height - 2 * rs.g_patch_height;
  if (direction == 0) {
    rs.g_ppi_horz = dH / inner_width;
    rs.g_ppi_vert = dV / inner_height;
  } else {
    rs.g_ppi_vert = dH / inner_height;
    rs.g_ppi_horz = dV / inner_width;
  }
  rs.g_target_res = resolution_class(rs.g_ppi_horz, rs.g_ppi_vert);
}

void compute_skew_angles(short direction) {
  const float rise = rs.g_input_test_pattern_yur - rs.g_input_test_pattern_yul;
  const float run = rs.g_input_test_pattern_xul - rs.g_input_test_pattern_xll;
  rs.g_skew_horz = std::asin(
      (double)rise / corner_distance(rs.g_input_test_pattern_xul, rs.g_input_test_pattern_yul,
                                     rs.g_input_test_pattern_xur, rs.g_input_test_pattern_yur));
  rs.g_skew_vert = std::asin(
      (double)run / corner_distance(rs.g_input_test_pattern_xul, rs.g_input_test_pattern_yul,
                                    rs.g_input_test_pattern_xll, rs.g_input_test_pattern_yll));
  rs.g_skew_avg = (rs.g_skew_horz + rs.g_skew_vert) / 2;
  if (rs.g_skew_avg == 0) rs.g_skew_avg = kNoSkew;
  approx_ppi(direction);
}

// Inner corner (mm) of corner patch k: 0 upper-left, 1 upper-right,
// 2 lower-right, 3 lower-left. It is the patch corner nearest the target centre.
static void inner_corner(int k, double* x, double* y) {
  const TargetPatch& p = rs.g_test_pattern[rs.g_test_pattern_corner[k]];
  *x = p.x + ((k == 0 || k == 3) ? p.width : 0);
  *y = p.y + ((k == 0 || k == 1) ? p.height : 0);
}

// Slope of the least-squares line through three points (t[i], v[i]).
static double slope3(const double t[3], const double v[3]) {
  double st = 0, sv = 0, stv = 0, stt = 0;
  for (int i = 0; i < 3; i++) {
    st += t[i];
    sv += v[i];
    stv += t[i] * v[i];
    stt += t[i] * t[i];
  }
  return (3 * stv - st * sv) / (3 * stt - st * st);
}

void compute_correct_skews(short orientation) {
  const int a = ((orientation % 4) + 4) % 4, b = (a + 1) % 4, c = (a + 2) % 4;
  double Ax, Ay, Bx, By, Cx, Cy;  // A: scan lower-left point, B: upper-left, C: upper-right
  inner_corner(a, &Ax, &Ay);
  inner_corner(b, &Bx, &By);
  inner_corner(c, &Cx, &Cy);

  double ux = (float)(rs.g_input_test_pattern_xur - rs.g_input_test_pattern_xul);
  double uy = (float)(rs.g_input_test_pattern_yur - rs.g_input_test_pattern_yul);
  double wx = (float)(rs.g_input_test_pattern_xll - rs.g_input_test_pattern_xul);
  double wy = (float)(rs.g_input_test_pattern_yll - rs.g_input_test_pattern_yul);
  if (orientation == 1) {
    ux = -ux, uy = -uy, wx = -wx, wy = -wy;
  }
  rs.g_skew_horz = angle_between_vectors(Cx - Bx, Cy - By, ux, uy);
  rs.g_skew_vert = angle_between_vectors(Ax - Bx, Ay - By, wx, wy);
  rs.g_skew_avg = (rs.g_skew_horz + rs.g_skew_vert) / 2;

  // Resolution: the three target points turned by the skew (inches) against
  // their scan offsets from the upper-left point, one line fit per axis.
  const double s = std::sin(rs.g_skew_avg), k = std::cos(rs.g_skew_avg);
  const double tx[3] = {Ax, Bx, Cx}, ty[3] = {Ay, By, Cy};
  double X[3], Y[3];
  for (int i = 0; i < 3; i++) {
    X[i] = (k * tx[i] - s * ty[i]) / kMmPerInch;
    Y[i] = (s * tx[i] + k * ty[i]) / kMmPerInch;
  }
  const double offset_x[3] = {wx, 0, ux}, offset_y[3] = {wy, 0, uy};
  const double mx = slope3(X, offset_x), my = slope3(Y, offset_y);
  if (rs.g_scan_orient == 0) {
    rs.g_ppi_horz = mx, rs.g_ppi_vert = my;
  } else {
    rs.g_ppi_vert = mx, rs.g_ppi_horz = my;
  }

  // The skews then describe the small residual turn in the working frame.
  const double quarter = (orientation == 0) ? kPi / 2 : (orientation == 2) ? -kPi / 2 : 0;
  rs.g_skew_horz += quarter;
  rs.g_skew_vert += quarter;
  rs.g_skew_avg += quarter;
  if (rs.g_skew_avg == 0) rs.g_skew_avg = kNoSkew;
  rs.g_target_res = resolution_class(rs.g_ppi_horz, rs.g_ppi_vert);
}

void internal_to_external_corners(short orientation) {
  const double s = std::sin(rs.g_skew_avg), k = std::cos(rs.g_skew_avg);
  const bool horizontal = rs.g_scan_orient == 0;
  const double px = horizontal ? rs.g_ppi_horz : rs.g_ppi_vert;
  const double py = horizontal ? rs.g_ppi_vert : rs.g_ppi_horz;

  const float* point_x[3] = {&rs.g_input_test_pattern_xll, &rs.g_input_test_pattern_xul,
                             &rs.g_input_test_pattern_xur};
  const float* point_y[3] = {&rs.g_input_test_pattern_yll, &rs.g_input_test_pattern_yul,
                             &rs.g_input_test_pattern_yur};
  float* outer_x[3] = {&rs.g_test_pattern_xll, &rs.g_test_pattern_xul, &rs.g_test_pattern_xur};
  float* outer_y[3] = {&rs.g_test_pattern_yll, &rs.g_test_pattern_yul, &rs.g_test_pattern_yur};
  const int sign_r[3] = {-1, -1, +1}, sign_t[3] = {+1, -1, -1};

  for (int i = 0; i < 3; i++) {
    const int patch = (((orientation % 4) + 4) % 4 + i) % 4;
    double ix, iy;
    inner_corner(patch, &ix, &iy);
    // Distances (inches) from the inner corner to the nearest side and top or bottom edge.
    const double X = ((patch == 0 || patch == 3) ? ix : rs.g_target_width_in_mm - ix) / kMmPerInch;
    const double Y = ((patch == 0 || patch == 1) ? iy : rs.g_target_height_in_mm - iy) / kMmPerInch;
    const double r = sign_r[i] * (horizontal ? X : Y);
    const double t = sign_t[i] * (horizontal ? Y : X);
    const double cx = *point_x[i], cy = *point_y[i];
    *outer_x[i] = (float)(cx + (k * r - s * t) * px);
    *outer_y[i] = (float)(cy + (s * r + k * t) * py);
    if (i == 0) {
      const double u = horizontal ? rs.g_target_width - X : rs.g_target_height - Y;
      const double v = horizontal ? Y : X;
      rs.g_test_pattern_xlr = (float)(cx + (k * u - s * v) * px);
      rs.g_test_pattern_ylr = (float)(cy + (s * u + k * v) * py);
    }
  }
}

static void save_original_corners() {
  rs.g_orig_test_pattern_xul = rs.g_test_pattern_xul,
  rs.g_orig_test_pattern_yul = rs.g_test_pattern_yul;
  rs.g_orig_test_pattern_xur = rs.g_test_pattern_xur,
  rs.g_orig_test_pattern_yur = rs.g_test_pattern_yur;
  rs.g_orig_test_pattern_xll = rs.g_test_pattern_xll,
  rs.g_orig_test_pattern_yll = rs.g_test_pattern_yll;
  rs.g_orig_test_pattern_xlr = rs.g_test_pattern_xlr,
  rs.g_orig_test_pattern_ylr = rs.g_test_pattern_ylr;
}

// True when the outer corners lie inside the scan, give or take the border.
// Targets with a sine or bar patch at negative x reach beyond their own outline
// and are not checked; corners that could not be computed never pass.
static bool target_completely_imaged() {
  const float corners[8] = {rs.g_test_pattern_xul, rs.g_test_pattern_yul, rs.g_test_pattern_xur,
                            rs.g_test_pattern_yur, rs.g_test_pattern_xll, rs.g_test_pattern_yll,
                            rs.g_test_pattern_xlr, rs.g_test_pattern_ylr};
  for (float c : corners)
    if (!std::isfinite(c)) return false;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++)
    if (rs.g_test_pattern[i].kind == 0 && rs.g_test_pattern[i].x < 0) return true;
  const double right = (double)rs.g_scan_cols + kBorder, bottom = (double)rs.g_scan_rows + kBorder;
  return !(rs.g_test_pattern_xul < -kBorder || rs.g_test_pattern_yul < -kBorder ||
           rs.g_test_pattern_xll < -kBorder || rs.g_test_pattern_yur < -kBorder ||
           rs.g_test_pattern_xur >= right || rs.g_test_pattern_ylr >= bottom ||
           rs.g_test_pattern_xlr >= right || rs.g_test_pattern_yll >= bottom);
}

[[noreturn]] static void quit_incomplete_target(const char* data_filename) {
  report_printf("\nImage input file name = \t%s\n", rs.image_filename);
  report_printf("Data input file name = \t\t%s\n", data_filename);
  report_printf("\nInput coordinates of INNER CORNERS of sine image:\n");
  report_printf("UpperLeftCol =\t\t%g\t   UpperLeftRow =\t%g\n", rs.g_input_test_pattern_xul,
                rs.g_input_test_pattern_yul);
  report_printf("UpperRightCol =\t\t%g\t  UpperRightRow =\t%g\n", rs.g_input_test_pattern_xur,
                rs.g_input_test_pattern_yur);
  report_printf("LowerLeftCol =\t\t%g\t   LowerLeftRow =\t%g\n", rs.g_input_test_pattern_xll,
                rs.g_input_test_pattern_yll);
  report_printf("\nCalculated coordinates of OUTER CORNERS of sine image:\n");
  report_printf("\nUpperLeftCol =\t\t%.1f\t   UpperLeftRow =\t%.1f\n", rs.g_orig_test_pattern_xul,
                rs.g_orig_test_pattern_yul);
  report_printf("UpperRightCol =\t\t%.1f\t   UpperRightRow =\t%.1f\n", rs.g_orig_test_pattern_xur,
                rs.g_orig_test_pattern_yur);
  report_printf("LowerLeftCol =\t\t%.1f\t   LowerLeftRow =\t%.1f\n", rs.g_orig_test_pattern_xll,
                rs.g_orig_test_pattern_yll);
  report_printf("LowerRightCol =\t\t%.1f\t   LowerRightRow =\t%.1f\n", rs.g_orig_test_pattern_xlr,
                rs.g_orig_test_pattern_ylr);
  report_printf("\nQUITTING! Complete Sine Target not imaged or Wrong Orientation.\n");
  report_printf("         End of Report for %s\n", rs.image_filename);
  report_printf("%s%s\n", "****************************************",
                "****************************************\n\n");
  mtfexit(-1);
}

// The copy window is always the whole scan.
static void set_window() {
  rs.g_input_column_start = 0;
  rs.g_input_row_start = 0;
  rs.g_input_last_column = rs.g_input_width_mo = (short)(rs.g_scan_cols - 1);
  rs.g_input_last_row = rs.g_input_height_mo = (short)(rs.g_scan_rows - 1);
  rs.g_input_width = (short)rs.g_scan_cols;
  rs.g_input_height = (short)rs.g_scan_rows;
}

bool patch_spec_limits(const TargetPatch& p, double* low, double* high) {
  return spec_limits_at(p.image_frequency, rs.g_bartarget, rs.g_target_res,
                        rs.g_compare_userset == 2, low, high);
}

short initialize(const char* data_filename, unsigned white, TIFF* tif) {
  rs.g_image_array = nullptr;
  rs.g_image_array_modified = nullptr;
  assert(image_sides_fit(rs.g_scan_cols, rs.g_scan_rows));  // the window is 16-bit
  assert(rs.g_number_of_patches >= 2);
  rs.g_patch_height = rs.g_test_pattern[1].height / kMmPerInch;
  rs.g_patch_width = rs.g_test_pattern[1].width / kMmPerInch;

  if (rs.g_refine_corners && !rs.g_bartarget) {
    approx_ppi(rs.g_scan_orient);
    refine_corner_coords(tif);
  }
  compute_skew_angles(rs.g_scan_orient);
  const short orientation = rs.g_bartarget ? bar_target_orientation() : get_orientation(tif, white);

  compute_correct_skews(orientation);
  internal_to_external_corners(orientation);
  save_original_corners();
  if (!target_completely_imaged()) quit_incomplete_target(data_filename);
  set_window();

  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind != 0) continue;
    p.image_frequency = rs.g_obj_img_scale * p.frequency * std::cos(rs.g_skew_avg);
    patch_spec_limits(p, &p.spec_low, &p.spec_high);
  }
  return orientation;
}
