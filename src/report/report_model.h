// What one mtf report says, as read back from its text: the header values,
// the curve used, the sine (or bar) table and the problem lines.
#pragma once

#include <string>
#include <vector>

#include "base/units.h"
#include "target/limit_curve.h"

struct PatchResult {
  double target_frequency = 0;  // cycles/mm on the target
  bool beyond_nyquist = false;  // "Sampled Beyond Nyquist Frequency": no values below
  double image_frequency = 0;   // cycles/mm in the image plane (effective or image)
  double modulation = 0;        // target modulation
  double peak = 0;              // peak MTF (CTF)
  bool has_average = false;     // the report printed average columns (option a)
  double average = 0;           // average MTF (CTF)
  double std_dev = 0;           // standard deviation of the modulation samples
  bool aliased = false;         // '*' after the values
  bool out_of_spec = false;     // named by an "outside spec** range" problem line
  // The device's own MTF, which mtf's report does not hold: mtf-measure
  // sets it from its sine fit, the parser never.
  bool has_device = false;
  double device = 0;
  double device_se = -1;    // its standard error; negative when not given
  std::string device_note;  // why the fit gave none, when it did not
  // Share of the measuring area's pixels at the lowest or highest gray the
  // file can hold, 0 to 1, which the report does not hold either: set by
  // mtf-measure, negative when unknown.
  double clipped_fraction = -1;
  int line = 0;                 // line of the report file it came from
};

// One row of the density table: a density patch (or an averaged group).
struct DensityPoint {
  std::string label;       // patch label, at most 7 characters ("AVG" for a group)
  double density = 0;      // target density
  double reflectance = 0;  // target reflectance, 0 to 1
  double measured = 0;     // measured image gray
  double fitted = 0;       // gray of the fitted curve (smoothed spline or S-curve column)
  double regression = 0;   // gray of the regression line
};

struct Report {
  int first_line = 0;             // line where the report starts (its date line)
  std::string date;               // as printed, or "DATE = ????"
  std::string version;            // program version printed after the date
  std::string serial_number;
  std::string image_file;
  std::string data_file;
  std::string direction;          // "Horizontal" or "Vertical"
  int image_cols = 0, image_rows = 0;  // size of the stored image, pixels; 0 when not printed
  bool bar_target = false;        // the table's quantity is CTF
  bool has_resolution = false;    // scanner resolution line present (not with a camera)
  double ppi_horz = 0, ppi_vert = 0;  // HORZ and VERT of the scan; a camera run's come from the run
  double camera_scale = 0;        // "Target-to-image scale" of a camera run, 0 otherwise
  bool printer = false;           // printer assessment (printer resolution line present)
  double skew_horz = 0, skew_vert = 0, skew_avg = 0;  // degrees; skew_avg as printed, without sign
  // The average skew with its sign, degrees, positive for a target turned
  // clockwise on the screen (mtf-locate's sense): the parser gives it the
  // sign of HORZ + VERT, mtf-measure the run's unrounded value.
  double skew_signed = 0;
  // The lossy compression the scan was stored with ("JPEG"), "" when none is
  // known: the parser judges by the image's name, mtf-measure by the file.
  std::string lossy_compression;
  std::string curve;              // "ImgGray-to-TgtReflect curve used:" text, "" for bar targets
  std::string spec;               // "PIV", "Appendix F" or "" (no spec check applied)
  std::string frequency_label;    // "Effective" or "Image"
  std::string fitted_heading;     // fitted-gray column of the density table: "SmthSpline" or "S-CurveFit"
  std::vector<DensityPoint> densities;  // density table rows, in table order (none for bar targets)
  std::vector<PatchResult> patches;
  std::vector<std::string> problems;  // problem-section lines, blank separators dropped

  // Resolution class of the target, by the program's rule.
  int resolution_class() const { return ::resolution_class(ppi_horz, ppi_vert); }

  // Resolution along the measured direction (pixels per target inch), 0 when unknown.
  double measuring_ppi() const { return direction == "Vertical" ? ppi_vert : ppi_horz; }

  // Nyquist frequency on the image-frequency axis (cycles/mm), 0 when the
  // resolution is unknown: half a cycle per pixel, scaled like the image
  // frequencies of a camera run.
  double nyquist_frequency() const {
    return measuring_ppi() / (2 * kMmPerInch) * (camera_scale > 0 ? camera_scale : 1.0);
  }
};
