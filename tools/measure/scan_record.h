// What the process measuring one scan hands back to mtf-measure beside the
// report: the corners it used and how they were found, and what the report
// does not hold (the verdict, the limits of every patch, the diagnostic
// image), as a small text file of one key per line.
#pragma once

#include <string>
#include <vector>

// One row of the sine (bar) table, in table order.
struct PatchJudgement {
  bool judged = false;  // limits apply at this patch and a spec check was applied
  double low = 0, high = 0;  // the limits, when judged
  bool pass = false;    // the peak value lies within them, when judged
  bool device = false;  // the device MTF fit served this patch
  double device_mtf = 0, device_mtf_se = 0;  // its estimate and standard error, when it did
  std::string device_note;  // why it did not, when it did not
  // The measuring area's pixels inside the image, and those of them at gray
  // 0 and at the top gray.
  long area_pixels = 0, dark_clipped = 0, light_clipped = 0;
};

struct ScanRecord {
  std::string error;         // why the scan was not measured; "" when it ran
  bool located = false;      // corners found by location, not given
  bool have_corners = false; // corners, direction and rotation are known
  double corners[6] = {};    // XUL, YUL, XUR, YUR, XLL, YLL used (refined with option b)
  char direction = 0;        // 'H' or 'V'
  std::string rotation;      // bar targets: mtf's rotation argument; "" for sine targets
  bool finished = false;     // every stage ran (the fields below are set)
  std::vector<PatchJudgement> patches;
  // What a camera report does not print: the resolution in pixels per target
  // inch along the scanned file's columns (HORZ) and rows (VERT), and the
  // target-to-image scale unrounded (1 unless a camera run).
  double ppi_horz = 0, ppi_vert = 0, scale = 0;
  int top_gray = 0;  // the highest gray the scan's file can hold
  std::string lossy;  // the scan file's lossy compression ("JPEG"), "" for none
  double skew_deg = 0;  // the average skew with its sign (positive: clockwise), unrounded
  std::string diagnostic_image;  // file written with option d, in the scan's folder; ""
  std::string picture_error;  // why the page's picture could not be written; "" when it was or none was wanted
  std::vector<std::string> problems;  // lines the report does not hold, for the page and the JSON
};

// Appends the record to `path` (several writers add their keys in turn);
// false when the file cannot be written.
bool append_scan_record(const std::string& path, const ScanRecord& r, bool with_corners,
                        bool with_results);

// Reads a record written by append_scan_record; a later key overrides an
// earlier one. A missing file gives an empty record.
ScanRecord read_scan_record(const std::string& path);
